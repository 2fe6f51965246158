#pragma once
// The real main window on the COM profile with a simulated compact GSM,
// small GSM or small radio panel as COM1.

#include "compact_gsm/GsmPagesSupport.h"
#include "app/window/NetworkBar.h"
#include "connection/ConnectForm.h"
#include "support/ScriptedWindow.h"
#include "support/Wait.h"

#include <QAction>

namespace gsm_test {

// The window answering its text prompts from a list (none left: cancelled).
struct TGsmWindow : TScriptedWindow
{
    QStringList Texts;
    std::optional<QString> AskText(const QString&, bool) override
    {
        if (Texts.isEmpty())
            return std::nullopt;
        return Texts.takeFirst();
    }
};

struct GsmOnCom1 : TSimOnCom1
{
    explicit GsmOnCom1(quint16 typeCode)
    {
        SetUpDevice(sim.Device, typeCode);
        RegisterCompactGsmPages();
    }
};

// The requests the simulated device received (channel byte and CRC cut).
inline QList<QByteArray> Received(const TPtySimulator& sim)
{
    QList<QByteArray> out;
    for (const QByteArray& f : sim.Device.Frames)
        out << f.mid(1, f.size() - 3);
    return out;
}

// Shows the window on the COM profile and reads the whole configuration.
inline bool ShowAndRead(TScriptedWindow& form)
{
    form.Main.Timer2.stop();
    form.show();
    form.NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
    if (form.Main.PortState != TLinkState::Open)
        return false;
    form.ActionLoadFromDevice->trigger();
    return WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                     30000) &&
           dynamic_cast<TCompactPage*>(form.Main.CurrentPage()) != nullptr;
}

}  // namespace gsm_test
