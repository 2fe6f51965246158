// What the state view shows: the compact radio's panel is there again after
// "Прочитать из прибора" in the state view, and a panel that has no state
// record to show says so instead of showing blank fields.

#include "editors/SmallStatusForms.h"
#include "models/compact/VarskXeb.h"
#include "pages/StatePoll.h"
#include "window/WindowSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {
void ChooseMode(TMainForm& w, int mode)
{
    w.SelectCombo->setCurrentIndex(mode);
    w.SelectComboClick();
    Spin(50);
}

TLargeStatusForm* ShownPanel(TMainForm& w) { return dynamic_cast<TLargeStatusForm*>(w.ShownEditor()); }
}  // namespace

TEST_F(SimWindowFixture, TheCompactRadiosStatePanelIsShownAfterARead)
{
    RegisterCompactPages();
    ASSERT_TRUE(Start(65));
    sim.Device.StateRecords = SimStateRecordsFor(65);
    UserWindow& w = OpenConnected();
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return dynamic_cast<TStatistXebForm*>(w.ShownEditor()) != nullptr; }, 20000));
    TLargeStatusForm* panel = ShownPanel(w);
    ASSERT_TRUE(WaitUntil([&] { return !panel->OutV->text().isEmpty(); }, 10000));
    EXPECT_TRUE(panel->NoStateLabel->isHidden());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();

    // A second read in the state view: the panel again, not an empty pane.
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1 && ShownPanel(w) != nullptr; }, 20000));
    EXPECT_NE(dynamic_cast<TStatistXebForm*>(w.ShownEditor()), nullptr);
}

TEST_F(SimWindowFixture, AStatePanelWithoutAStateRecordSaysSo)
{
    ASSERT_TRUE(Start(70));  // the device answers no state query
    UserWindow& w = OpenConnected();
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return ShownPanel(w) != nullptr; }, 20000));
    TLargeStatusForm* panel = ShownPanel(w);
    Spin(2500);  // a poll or two, unanswered
    ASSERT_EQ(ShownPanel(w), panel);
    EXPECT_FALSE(panel->NoStateLabel->isHidden());
    EXPECT_EQ(panel->NoStateLabel->text(), QString::fromUtf8(kNoStateText));
    EXPECT_TRUE(panel->OutV->text().isEmpty());

    // Once the device gives its state the panel shows it, and no longer
    // says it has none.
    sim.Device.StateRecords = SimStateRecordsFor(70);
    ASSERT_TRUE(WaitUntil([&] { return !panel->OutV->text().isEmpty(); }, 10000));
    EXPECT_TRUE(panel->NoStateLabel->isHidden());
}
