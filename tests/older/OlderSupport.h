#pragma once
// The older 16-input page on the session engine with an in-memory serial
// link and a headless host for its tree and editors.

#include "app/EngineFixture.h"
#include "app/engine/Settings.h"
#include "models/LargeSupport.h"
#include "models/older/VarskQel.h"
#include "pages/PageHost.h"

#include <QTemporaryDir>

struct OlderFixture : EngineFixture
{
    QTemporaryDir dir;
    THeadlessHost host;

    OlderFixture()
    {
        UseSettingsFile(dir.path() + "/settings.ini");
        TCommForm::DefaultHost = &host;
        RegisterOlderPages();
        engine.AccessCode = 777;
        host.PresetsDir = dir.path() + "/presets";
    }
    ~OlderFixture() override
    {
        engine.SetPage(nullptr);  // before the host goes
        TCommForm::DefaultHost = nullptr;
        UseSettingsFile(QString());
    }

    // The page of a type code, made current as an identification makes it.
    TVarskQel* Make(int code = 7)
    {
        engine.SetPage(nullptr);
        engine.DeviceInfo.Clear();
        engine.DeviceInfo.SetTypeCode(quint16(code));
        auto* page = dynamic_cast<TVarskQel*>(engine.CreateModelPage(code));
        engine.SetPage(page);
        if (page) {
            page->AttachTreeEvents();
            page->InitDefaults();
        }
        return page;
    }

    static void Reply(TVarskQel* page, int type, int index, const QByteArray& data)
    {
        page->OnParamReply(UBytes(data), int(data.size()), quint8(type), quint8(index));
    }

    static QByteArray At(TVarskQel* page, int offset, int count)
    {
        return QByteArray(reinterpret_cast<const char*>(page->ConfigBlock.data()) + offset, count);
    }

    QStringList Queue() const { return Tokens(engine.ConfigQueue); }
    // Forgets what was queued and sent.
    void Reset()
    {
        engine.StopResponseTimer();
        engine.ClearConfigQueue();
        engine.SetIdleFlag(1);
        TakeWritten();
    }
    // A page with its tree in the host.
    TVarskQel* Open(int code = 7)
    {
        TVarskQel* page = Make(code);
        QTreeWidget* tree = host.TreeView1();
        tree->clear();
        page->BuildTree(tree);
        Reset();
        return page;
    }
    // The session a single write begins with, then its writes.
    static QStringList Session(QStringList writes) { return QStringList{"L", "i0", "r17.0"} + writes; }

    // The data of the queued request with that token.
    QByteArray Sent(const QString& token) const
    {
        for (const QByteArray& r : engine.ConfigQueue)
            if (Token(r) == token)
                return RequestData(r);
        return {};
    }

    // The top-level node of the host's tree with that text.
    QTreeWidgetItem* Top(const QString& text)
    {
        QTreeWidget* tree = host.TreeView1();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        return nullptr;
    }

    // An administrator: user u with a keypad code and level 8.
    static void MakeAdministrator(TVarskQel* page, int u)
    {
        page->User(u).SetKeypadCode(1234);
        page->User(u).SetCodeLevel(8);
    }
};
