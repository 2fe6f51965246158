// Configuration files (.vkf) of every family: the header, then the body
// loaded by a new page of the file's type code as the window's import loads
// it (without the window), and the name panel it shows.  The tree a page
// builds is left to the window tests: its hundreds of nodes would make
// every input many times slower.
#include "fuzz/FuzzTarget.h"
#include "app/engine/ConfigFile.h"
#include "app/engine/SessionEngine.h"
#include "app/window/Application.h"

#include <QBuffer>
#include <memory>

FYX_FUZZ_TARGET(config_file)
{
    static TSessionEngine* engine = [] {
        RegisterAllPages();
        auto* e = new TSessionEngine;
        e->Timer2.stop();
        return e;
    }();
    // Every input starts from the same engine: what a file before it loaded
    // is forgotten.
    static const auto zoneFunctions = engine->ZoneFunctionCodes;
    engine->DeviceInfo.Clear();
    engine->ZoneFunctionCodes = zoneFunctions;
    QBuffer file;
    file.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    file.open(QIODevice::ReadOnly);
    try {
        const TConfigFileHead head = ReadConfigFileHead(file);
        const std::unique_ptr<TDevicePage> page(LoadConfigBody(head, file, engine));
        if (page)
            engine->DeviceInfo.NamePanelText();
    } catch (const std::exception&) {
        // A refused file: the window reports it.
    }
    return 0;
}
