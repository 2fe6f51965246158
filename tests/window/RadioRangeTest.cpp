// The small radio panels' simulated devices report the band of their
// transmitters, each in its own unit (kHz; Hz on type 63), so that a channel
// frequency can be set through the real window.

#include "editors/RadioChannelForm.h"
#include "support/Typing.h"
#include "window/FamilyWindow.h"

#include <QLabel>

namespace {
struct RadioRange : FamilyWindowFixture, ::testing::WithParamInterface<int>
{
};
}  // namespace

TEST_P(RadioRange, AChannelFrequencyInsideTheReportedBandReachesTheDevice)
{
    const int type = GetParam();
    ASSERT_TRUE(StartFamily(quint16(type)));
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    // The band as the page keeps it: 146-174 MHz in kHz.
    EXPECT_EQ(w.Main.DeviceInfo.RangeStart(), 146000u);
    EXPECT_EQ(w.Main.DeviceInfo.RangeWidth(), 28000u);

    QTreeWidgetItem* channels = ChildNode(Tree(), nullptr, "Каналы");
    ASSERT_NE(channels, nullptr);
    channels->setExpanded(true);
    ClickNode(Tree(), channels->child(0));
    auto* editor = dynamic_cast<TRadioChannelForm*>(w.ShownEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->FrequencyEdit, nullptr);
    // A new device's addresses are 0, outside their range: they are set too.
    if (editor->SenderEdit)
        TypeInto(editor->SenderEdit, "11");
    TypeInto(editor->ReceiverEdit, "12");
    TypeInto(editor->RetransEdit, "13");
    TypeInto(editor->FrequencyEdit, "150012500");
    ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }));
    w.ActionOK->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.StatusText->text() == "Изменение записано в прибор."; }, 20000))
        << w.StatusText->text().toStdString() << " " << w.Messages.join("|").toStdString() << " "
        << w.Questions.join("|").toStdString();
    EXPECT_TRUE(w.Questions.isEmpty()) << w.Questions.join("|").toStdString();
    EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(9, 0))), 150012500u);
}

INSTANTIATE_TEST_SUITE_P(SmallRadioPanels, RadioRange, ::testing::Values(65, 63));
