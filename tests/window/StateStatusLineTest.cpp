// The status line while the device's state is read: it says so, and once the
// device has answered it says that the read has ended, though the state view
// goes on polling; a request the device refused is named, and leaving the
// state view is not reported as a failed read.

#include "models/large/editors/StatusForms.h"
#include "window/FamilyWindow.h"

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

const QString kReading = "Чтение состояния прибора...";
const QString kRead = "Состояние прибора прочитано.";

struct StateStatusLine : FamilyWindowFixture, ::testing::WithParamInterface<int>
{
};
}  // namespace

// The compact panels, the small GSM and radio panels, the Zuk and the
// compact GSM panel with its detailed state panel.
TEST_P(StateStatusLine, SaysTheReadHasEndedOnceTheDeviceHasAnswered)
{
    ASSERT_TRUE(StartFamily(quint16(GetParam())));
    UserWindow& w = OpenConnected();
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    EXPECT_EQ(w.StatusText->text(), kReading);
    ASSERT_TRUE(WaitUntil([&] { return w.StatusText->text() != kReading; }, 20000));
    EXPECT_EQ(w.StatusText->text(), kRead) << w.StatusText->text().toStdString();
    // The device told who it is, and nothing is awaited any more.
    ASSERT_NE(w.Main.CurrentPage(), nullptr);
    EXPECT_EQ(w.Main.CurrentPage()->TypeCode, GetParam());
    EXPECT_TRUE(w.Main.ConfigQueue.IsEmpty());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();

    // Back to the configuration: the view's exchange ends, and nothing is
    // said to have failed.
    ChooseMode(w, 0);
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1; }, 5000));
    Spin(100);
    EXPECT_EQ(w.StatusText->text(), kRead) << w.StatusText->text().toStdString();
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Types, StateStatusLine, ::testing::Values(65, 68, 61, 63, 34, 60, 67),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Type" + std::to_string(info.param);
                         });

TEST_F(FamilyWindowFixture, TheLargeSeriesStateReadEndsWhenItsPanelShowsTheState)
{
    ASSERT_TRUE(StartFamily(70));
    // The GSM panel's state record (58 bytes): input 1 alarmed (code 3 at
    // byte 9), measuring 12.5 V (unit 1, value 125 at bytes 25-26).
    QByteArray state(58, '\0');
    state[9] = 3;
    state[25] = 1;
    state[26] = char(125);
    for (quint8 block : {129, 130, 131, 132})
        sim.Device.StateRecords[block] = state;
    UserWindow& w = OpenConnected();
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    EXPECT_EQ(w.StatusText->text(), kReading);
    ASSERT_TRUE(WaitUntil([&] { return w.StatusText->text() != kReading; }, 20000));
    EXPECT_EQ(w.StatusText->text(), kRead) << w.StatusText->text().toStdString();
    // By then the panel shows what the device answered.
    auto* panel = dynamic_cast<TLargeStatusForm*>(w.ShownEditor());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Inputs[0]->text(), "Сработал (12.5 В)");

    // Its next polls leave the line as it is.
    const int requests = int(sim.Device.Requests().size());
    ASSERT_TRUE(WaitUntil([&] { return sim.Device.Requests().size() > requests; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return w.Main.ConfigQueue.IsEmpty(); }, 5000));
    Spin(50);
    EXPECT_EQ(w.StatusText->text(), kRead) << w.StatusText->text().toStdString();

    // Back to the configuration: the polling ends, and no read has failed.
    ChooseMode(w, 0);
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1; }, 5000));
    Spin(300);
    EXPECT_EQ(w.StatusText->text(), kRead) << w.StatusText->text().toStdString();
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
}

TEST_F(FamilyWindowFixture, AStateQueryTheDeviceRefusesIsNamed)
{
    ASSERT_TRUE(StartFamily(70));
    sim.Device.StateRecords.clear();  // the device refuses every state query
    UserWindow& w = OpenConnected();
    ChooseMode(w, 2);
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.StatusText->text() != kReading; }, 20000));
    EXPECT_EQ(w.StatusText->text(), "Чтение состояния не выполнено: Прибор ответил «Неверный формат команды» "
                                    "на запрос «Чтение состояния прибора».");
    ChooseMode(w, 0);
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1; }, 5000));
    Spin(100);
    EXPECT_TRUE(w.StatusText->text().startsWith("Чтение состояния не выполнено: ")) << w.StatusText->text().toStdString();
}
