// Configuration files (.vkf) of every family: the header, then the body
// loaded by a new page of the file's type code as the window's import loads
// it (without the window), and the tree and name panel that page shows.
#include "fuzz/FuzzTarget.h"
#include "app/engine/ConfigFile.h"
#include "app/engine/SessionEngine.h"
#include "app/window/Application.h"
#include "pages/CommForm.h"
#include "pages/PageHost.h"

#include <QBuffer>
#include <QTreeWidget>
#include <memory>

FYX_FUZZ_TARGET(config_file)
{
    static THeadlessHost* host = [] {
        RegisterAllPages();
        auto* h = new THeadlessHost;
        TCommForm::DefaultHost = h;
        return h;
    }();
    static TSessionEngine* engine = [] {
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
        if (auto* shown = dynamic_cast<TCommForm*>(page.get())) {
            host->TreeView1()->clear();
            shown->BuildTree(host->TreeView1());
        }
        if (page)
            engine->DeviceInfo.NamePanelText();
    } catch (const std::exception&) {
        // A refused file: the window reports it.
    }
    return 0;
}
