// Request script files (.sc): the parser, the texts of the requests it
// takes, which of them a replay sends and the per-object patch.  What the
// parser takes is written back and read again: the second reading must give
// the same requests.
#include "fuzz/FuzzTarget.h"
#include "batch/BatchScript.h"
#include "protocol/ScriptFile.h"

#include <cstdlib>

FYX_FUZZ_TARGET(request_script)
{
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    TRequestQueue script;
    QString error;
    if (!BatchScript::ParseScript(text, script, &error)) {
        if (error.isEmpty() || !script.IsEmpty())
            std::abort();
        return 0;
    }
    for (const QByteArray& request : script) {
        (void)BatchScript::DescribeCommand(request);
        const QByteArray patched = BatchScript::PatchForObject(request, 4095);
        if (patched.size() != request.size())
            std::abort();
    }
    TRequestQueue writes;
    BatchScript::PrepareWriteScript(script, writes);
    if (writes.Count() > script.Count())
        std::abort();

    TRequestQueue again;
    if (!BatchScript::ParseScript(SerializeScript(script), again, &error) || again.Count() != script.Count())
        std::abort();
    for (int i = 0; i < script.Count(); ++i)
        if (again.At(i) != script.At(i))
            std::abort();
    return 0;
}
