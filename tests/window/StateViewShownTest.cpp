// What the state view shows: after "Прочитать из прибора" in the state view
// the compact GSM panel shows its state panel and the compact radio panel
// leaves the pane empty; a panel that has no state record to show stays
// empty.

#include "editors/SmallStatusForms.h"
#include "models/compact/StatistDetail.h"
#include "pages/StatePoll.h"
#include "window/FamilyWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {
void ChooseMode(TMainForm& w, int mode)
{
    w.SelectCombo->setCurrentIndex(mode);
    w.SelectComboClick();
    Spin(50);
}

TLargeStatusForm* ShownPanel(TMainForm& w) { return dynamic_cast<TLargeStatusForm*>(w.ShownEditor()); }

// The texts of the panel's labels that are shown.
QStringList ShownLabels(QWidget* panel)
{
    QStringList texts;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisibleTo(panel))
            texts << label->text();
    return texts;
}
}  // namespace

TEST_F(FamilyWindowFixture, AReadInTheStateViewLeavesTheCompactRadiosPaneAsItIs)
{
    // The compact radio panel selects no state node of its own after the
    // identification: the pane stays empty, as on the small panels.
    ASSERT_TRUE(StartFamily(65));
    UserWindow& w = OpenConnected();
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.Main.CurrentPage() != nullptr && w.Main.ConfigQueue.IsEmpty(); }, 20000));
    Spin(300);
    EXPECT_EQ(w.ShownEditor(), nullptr);
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();

    // The state view chosen again opens its panel, which polls the device.
    ChooseMode(w, 0);
    ChooseMode(w, 2);
    auto* panel = dynamic_cast<TStatistXebForm*>(w.ShownEditor());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !panel->OutV->text().isEmpty(); }, 10000));
    ChooseMode(w, 0);
}

TEST_F(FamilyWindowFixture, TheCompactGsmPanelsStatePanelIsShownAfterARead)
{
    ASSERT_TRUE(StartFamily(67));
    UserWindow& w = OpenConnected();
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return dynamic_cast<TStatistXebDForm*>(w.ShownEditor()) != nullptr; }, 20000));
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
    ChooseMode(w, 0);
}

TEST_F(FamilyWindowFixture, AStatePanelWithoutAStateRecordStaysEmpty)
{
    ASSERT_TRUE(StartFamily(70));
    sim.Device.StateRecords.clear();  // the device answers no state query
    UserWindow& w = OpenConnected();
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return ShownPanel(w) != nullptr; }, 20000));
    TLargeStatusForm* panel = ShownPanel(w);
    Spin(2500);  // a poll or two, unanswered
    ASSERT_EQ(ShownPanel(w), panel);
    // Its fields empty, and nothing shown besides the captions it shows
    // with a state record.
    for (QLineEdit* field : panel->findChildren<QLineEdit*>())
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    const QStringList empty = ShownLabels(panel);

    QByteArray record(panel->Variant().FullLength, '\0');
    record[0] = char(0xE8);  // 10.00 V
    record[1] = char(0x03);
    ASSERT_TRUE(panel->TakeStateReply(reinterpret_cast<const quint8*>(record.constData()), int(record.size())));
    EXPECT_FALSE(panel->OutV->text().isEmpty());
    EXPECT_EQ(ShownLabels(panel), empty);
}
