// What the window offers while a detailed status panel polls over the
// receiver.  In the state view the polls never make the window busy: reading
// stays offered (imports belong to the configuration mode).  From the
// configuration tree's state node a poll is an exchange of the configuration
// mode: the window is busy ("Стоп" offered, read and write not) until the user
// leaves the node, which ends the polling and leaves the window idle.

#include "compact_gsm/GsmPagesSupport.h"
#include "app/window/NetworkBar.h"
#include "models/compact/StatistDetail.h"
#include "support/ReceiverWindow.h"
#include "support/ScriptedWindow.h"
#include "support/Wait.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

using namespace gsm_test;

namespace {
TStatistDetailForm* Panel(TMainForm& form)
{
    return dynamic_cast<TStatistDetailForm*>(form.ShownEditor());
}

QString Actions(TMainForm& form)
{
    Spin(200);  // the actions' update
    QString out;
    out += form.ActionLoadFromDevice->isEnabled() ? "R" : "r";
    out += form.ActionSaveToDevice->isEnabled() ? "W" : "w";
    out += form.ActionLoadFromFile->isEnabled() ? "I" : "i";
    out += form.ActionStop->isEnabled() ? "S" : "s";
    out += form.ActionCloseCfgAction->isEnabled() ? "C" : "c";
    return out;
}
}  // namespace

TEST(PanelPollsAndTheWindow, WhatTheWindowOffersWhileTheDetailedPanelPolls)
{
    TReceiverHere here;
    ASSERT_TRUE(here.Listening);
    TSimObject& object = here.receiver.AddObject(5, 67, 777, 4242);
    SetUpDevice(object.Device, 67);
    RegisterCompactGsmPages();
    TIpProfileFile profile(3001);
    {
        TScriptedWindow form;
        form.AccessCode = "777";
        here.Prepare(form);
        form.show();
        ASSERT_TRUE(profile.Select(form));
        ASSERT_TRUE(WaitUntil([&] { return form.Main.PortState == TLinkState::Open; }, 5000));
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil(
            [&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; }, 60000));
        EXPECT_EQ(Actions(form), "RWIsC");

        // The state view.
        form.SelectCombo->setCurrentIndex(2);
        form.SelectComboClick();
        QPointer<TStatistDetailForm> panel(Panel(form));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !panel->OutVL->text().isEmpty(); }, 10000));
        for (int i = 0; i < 3; ++i) {
            panel->Timer1Timer();
            Spin(50);
        }
        EXPECT_EQ(Actions(form), "RWisC");
        EXPECT_FALSE(form.Main.IsBusy());

        // The configuration tree's state node.
        form.SelectCombo->setCurrentIndex(0);
        form.SelectComboClick();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        form.TreeView1()->setCurrentItem(TopNode(form.TreeView1(), "Состояние прибора"));
        panel = Panel(form);
        ASSERT_NE(panel, nullptr);
        panel->OutVL->clear();
        ASSERT_TRUE(WaitUntil([&] { return !panel->OutVL->text().isEmpty(); }, 10000));
        for (int i = 0; i < 3; ++i) {
            panel->Timer1Timer();
            Spin(50);
        }
        EXPECT_EQ(Actions(form), "rwISc");
        EXPECT_TRUE(form.Main.IsBusy());
        // Leaving the node ends the polling: the window is idle again, and
        // stays so.
        QTreeWidget* tree = form.TreeView1();
        QTreeWidgetItem* other = tree->topLevelItem(0);
        if (other == tree->currentItem())
            other = tree->topLevelItem(1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(other).center());
        ASSERT_EQ(tree->currentItem(), other);
        EXPECT_EQ(Panel(form), nullptr);
        EXPECT_EQ(Actions(form), "RWIsC");
        Spin(1200);
        EXPECT_EQ(Actions(form), "RWIsC");
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();
    }
}
