// INI files: output presets and templates (code page 1251, order kept).
#include "fuzz/FuzzTarget.h"
#include "protocol/OrderedIni.h"

FYX_FUZZ_TARGET(ini_file)
{
    TOrderedIni ini;
    QString error;
    if (ini.Parse(QByteArray(reinterpret_cast<const char*>(data), int(size)), &error))
        ini.Serialize();
    return 0;
}
