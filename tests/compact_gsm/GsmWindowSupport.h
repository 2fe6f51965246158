#pragma once
// The real main window on the COM profile with a simulated compact GSM,
// small GSM or small radio panel as COM1.

#include "compact_gsm/GsmPagesSupport.h"
#include "support/PanelWindow.h"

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

// Shows the window on the COM profile and reads the whole configuration
// into a compact page (call inside ASSERT_NO_FATAL_FAILURE).
inline void ShowAndRead(TScriptedWindow& form)
{
    ShowOnCom1(form);
    if (::testing::Test::HasFatalFailure())
        return;
    ReadThroughWindow(form);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_NE(dynamic_cast<TCompactPage*>(form.Main.CurrentPage()), nullptr);
}

}  // namespace gsm_test
