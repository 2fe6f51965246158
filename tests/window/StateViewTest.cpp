// The state view of a device read while a configuration is on screen: the
// configuration stays as it was, whatever type the device is.

#include "window/WindowSupport.h"

#include <QComboBox>
#include <QLabel>

namespace {
QByteArray InfoBytes(const DeviceInfoRecord& info)
{
    return QByteArray(reinterpret_cast<const char*>(info.Data()), DeviceInfoRecord::Size);
}

void ChooseMode(TMainForm& w, int mode)
{
    w.SelectCombo->setCurrentIndex(mode);
    w.SelectComboClick();
    Spin(50);
}
}  // namespace

TEST_F(SimWindowFixture, TheStateOfADeviceOfAnotherTypeLeavesTheConfigurationAsItWas)
{
    ASSERT_TRUE(Start(70));
    UserWindow& w = OpenConnected();
    // A new configuration of another type, changed and not saved.
    C1Trigger(w, 54);
    auto* page = dynamic_cast<TCommForm*>(w.Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
    ASSERT_NE(inputs, nullptr);
    inputs->setExpanded(true);
    inputs->child(2)->setText(0, "<3> Изменено");
    page->ConfigBlock[40] ^= 0x5A;
    w.Main.ChangesUnsaved = true;
    Spin(200);  // the actions' update
    const std::vector<quint8> image = page->ConfigBlock;
    const QStringList texts = AllTexts(Tree());
    const QByteArray info = InfoBytes(w.Main.DeviceInfo);
    const QString name = w.NamePanel->text();
    const QString title = w.windowTitle();
    ASSERT_TRUE(title.contains(" *"));

    // The state of the type 70 device on the line.
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.ShownEditor() && w.ShownEditor()->IsStatusPage(); }, 20000));
    Spin(300);
    ASSERT_NE(w.Main.CurrentPage(), nullptr);
    EXPECT_EQ(w.Main.CurrentPage()->TypeCode, 70);
    EXPECT_EQ(w.Main.ConfigurationPage(), page);
    EXPECT_EQ(w.windowTitle(), title);
    EXPECT_EQ(AllTexts(Tree()), texts);
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();

    // Back in the configuration: the same page, image, tree, identity and edits.
    ChooseMode(w, 0);
    EXPECT_EQ(w.Main.CurrentPage(), page);
    EXPECT_EQ(page->ConfigBlock, image);
    EXPECT_EQ(AllTexts(Tree()), texts);
    EXPECT_EQ(InfoBytes(w.Main.DeviceInfo), info);
    EXPECT_EQ(w.Main.DeviceInfo.TypeCode(), 54);
    EXPECT_TRUE(w.Main.ChangesUnsaved);
    EXPECT_EQ(w.NamePanel->text(), name);
    EXPECT_EQ(w.windowTitle(), title);
    // The tree is the configuration's again: a click opens its editor.
    QTreeWidgetItem* system = ChildNode(Tree(), nullptr, "Системные настройки");
    ASSERT_NE(system, nullptr);
    ClickNode(Tree(), system);
    ASSERT_NE(w.ShownEditor(), nullptr);
    EXPECT_FALSE(w.ShownEditor()->IsStatusPage());

    // The state again, this time of a device of the configuration's type:
    // nothing is replaced either.
    ChooseMode(w, 2);
    sim.Device.TypeCode = 54;
    sim.Device.SetModel(SimModelFor(54));
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.ShownEditor() && w.ShownEditor()->IsStatusPage(); }, 20000));
    Spin(200);
    EXPECT_EQ(w.Main.CurrentPage(), page);
    ChooseMode(w, 0);
    EXPECT_EQ(w.Main.CurrentPage(), page);
    EXPECT_EQ(page->ConfigBlock, image);
    EXPECT_EQ(AllTexts(Tree()), texts);
    EXPECT_EQ(InfoBytes(w.Main.DeviceInfo), info);
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
}

TEST_F(SimWindowFixture, ANewConfigurationMadeInTheStateViewReplacesTheKeptOne)
{
    ASSERT_TRUE(Start(70));
    UserWindow& w = OpenConnected();
    C1Trigger(w, 54);
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.ShownEditor() && w.ShownEditor()->IsStatusPage(); }, 20000));
    Spin(100);
    ASSERT_EQ(w.Main.CurrentPage()->TypeCode, 70);
    // Closing the configuration while the state is shown leaves nothing to
    // come back to.
    Spin(200);
    ASSERT_TRUE(w.ActionCloseCfgAction->isEnabled());
    w.ActionCloseCfgAction->trigger();
    ChooseMode(w, 0);
    EXPECT_EQ(w.Main.ConfigurationPage(), nullptr);
    EXPECT_EQ(w.Main.CurrentPage(), nullptr);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
}
