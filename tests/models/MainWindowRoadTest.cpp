// The real main window, headless, against the simulated 16-input GSM panel on
// a pseudo-terminal: the COM profile's port, a read, an input edited in its
// editor and applied with OK, and the device holding the new record.

#include "LargeSupport.h"
#include "app/engine/Settings.h"
#include "app/window/ConfigTreeView.h"
#include "app/window/MainForm.h"
#include "app/window/NetworkBar.h"
#include "editors/InputEditBase.h"
#include "link/SerialPortList.h"
#include "connection/ConnectForm.h"
#include "sim/PtySimulator.h"
#include "support/ScriptedWindow.h"
#include "support/Wait.h"
#include "support/Typing.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The window's prompts answered without dialogs.
using RoadWindow = TScriptedWindow;

}  // namespace

TEST(MainWindowRoad, ReadEditAnInputAndApplyIt)
{
    QTemporaryDir dir;
    UseSettingsFile(dir.path() + "/settings.ini");
    TPtySimulator sim;
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    sim.Device.TypeCode = 70;
    sim.Device.AccessCode = 777;
    sim.Device.SetModel(SimModelFor(70));
    FillDistinctive(sim.Device, 16);
    {
        // The COM profile's port is COM1; the settings point it at the simulator.
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM1", sim.SlavePath());
        settings->sync();
    }
    RegisterLargeSeriesPages();
    {
        RoadWindow form;
        form.Main.Timer2.stop();
        form.show();
        form.NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
        ASSERT_EQ(form.Main.PortName, "COM1");
        ASSERT_EQ(form.Main.PortState, TLinkState::Open);

        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              60000));
        ASSERT_NE(dynamic_cast<TVarskVyr_GSM*>(form.Main.CurrentPage()), nullptr);
        EXPECT_EQ(form.Main.FailedReplies, 0);

        QTreeWidgetItem* inputs = TopNode(form.TreeView1(), "Входы");
        ASSERT_NE(inputs, nullptr);
        ASSERT_EQ(inputs->childCount(), 16);
        form.TreeView1()->setCurrentItem(inputs->child(1));
        auto* editor = dynamic_cast<TInputEditBase*>(form.ShownEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisibleTo(&form));
        EXPECT_EQ(editor->NameEdit->text(), "Имя2-1");

        TypeInto(editor->NameEdit, "Garage");
        TypeInto(editor->LimitNomEdit, "50");
        EXPECT_TRUE(editor->Modified);
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        sim.Device.ClearLog();
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        Spin(10);

        EXPECT_EQ(Tokens(sim.Device.Requests()), (QStringList{"L", "i0", "r17.0", "w2.1", "w60.1", "w15.0"}));
        EXPECT_EQ(sim.Device.Record(2, 1), DeviceName("Garage"));
        EXPECT_EQ(ByteAt(sim.Device.Record(60, 1), 11), 50);
        EXPECT_EQ(inputs->child(1)->text(0), "<2> Garage");
        EXPECT_FALSE(form.ActionOK->isEnabled() && editor->Modified);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
        EXPECT_TRUE(form.Questions.isEmpty()) << form.Questions.join("|").toStdString();

        // The state mode opens the page's status form from the state view's node.
        form.SelectCombo->setCurrentIndex(2);
        form.SelectComboClick();
        ASSERT_NE(form.ShownEditor(), nullptr);
        EXPECT_TRUE(form.ShownEditor()->IsStatusPage());
        EXPECT_TRUE(form.ShownEditor()->objectName().contains("StatistQelForm_gsm"));
        // Back in the configuration mode the first node's editor is shown.
        form.SelectCombo->setCurrentIndex(0);
        form.SelectComboClick();
        ASSERT_NE(form.ShownEditor(), nullptr);
        EXPECT_FALSE(form.ShownEditor()->IsStatusPage());
    }
    UseSettingsFile(QString());
}
