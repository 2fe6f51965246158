// What the state view shows: the compact radio's panel is there again after
// "Прочитать из прибора" in the state view, and a panel that has no state
// record to show stays empty.

#include "editors/SmallStatusForms.h"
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

TEST_F(FamilyWindowFixture, TheCompactRadiosStatePanelIsShownAfterARead)
{
    ASSERT_TRUE(StartFamily(65));
    UserWindow& w = OpenConnected();
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return dynamic_cast<TStatistXebForm*>(w.ShownEditor()) != nullptr; }, 20000));
    TLargeStatusForm* panel = ShownPanel(w);
    ASSERT_TRUE(WaitUntil([&] { return !panel->OutV->text().isEmpty(); }, 10000));
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();

    // A second read in the state view: a new panel again, not an empty pane.
    const QPointer<TLargeStatusForm> first(panel);
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return ShownPanel(w) != nullptr && ShownPanel(w) != first; }, 20000));
    EXPECT_NE(dynamic_cast<TStatistXebForm*>(w.ShownEditor()), nullptr);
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
