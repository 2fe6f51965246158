// The variants of the older 16-input page end to end on a pseudo-terminal:
// a whole read fills the image and the tree, an input, a user and a system
// setting reach the device with their requests, a whole write gives the
// configuration back, and the file keeps it.

#include "OlderRoad.h"
#include "editors/AccessEditForm.h"
#include "editors/InputsCfgDlg.h"
#include "editors/TimeForm.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {
class VariantRoad : public OlderRoad, public ::testing::WithParamInterface<int>
{
public:
    VariantRoad() : OlderRoad(GetParam()) {}
};

bool IsVox(int code)
{
    return code == 22 || code == 23 || code == 48;
}
}  // namespace

TEST_P(VariantRoad, ReadEditWriteAndKeepAConfiguration)
{
    const int code = GetParam();
    // ---- read ----
    TVarskQel* page = ReadAll(60000);
    ASSERT_NE(page, nullptr);
    const QStringList read = Tokens(Requests());
    Seq s;
    if (IsVox(code))
        s.R(17).I({1, 2, 3}).R(96);
    else
        s.R(17).I({1, 2, 3}).R(18).R(19);
    s.R(16).R(9).R(32).R(28).R(27).R(30, 4).R(10, 4).Each('r', {2, 0}, 16).R(7, 30).R(29, 5);
    s.Each('r', {6, 5, 31}, 64).Each('r', {13, 12}, 16).R(15, 4).R(14, 4).R(11, 4).R(25);
    EXPECT_EQ(read.mid(3, s.t.size()), s.t);
    std::vector<quint8> expected = ImageOf(sim.Device, PanelConfigLayout(), 16);
    std::fill(expected.begin() + 5399, expected.begin() + 5499, '.');
    EXPECT_EQ(page->ConfigBlock, expected);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);

    // ---- tree ----
    ASSERT_NE(Top("Входы"), nullptr);
    EXPECT_EQ(Top("Входы")->child(0)->text(0), "<1> Имя2-0");
    EXPECT_EQ(Top("Пользователи")->child(62)->text(0), "<63> Имя6-63");
    EXPECT_EQ(Top("Разделы") != nullptr, code != 5 && code != 11);

    host.Panel()->show();
    // ---- an input ----
    ASSERT_NO_FATAL_FAILURE(RenameThroughEditor<TInputsForm>(Top("Входы")->child(3), "Porch"));
    EXPECT_EQ(Tokens(Requests()).mid(0, 6), (QStringList{"L", "i0", "r17.0", "w2.3", "w0.3", "w15.0"}));
    EXPECT_EQ(sim.Device.Record(2, 3), DeviceName("Porch"));

    // ---- a user ----
    ASSERT_NO_FATAL_FAILURE(RenameThroughEditor<TAccessEditFrm>(Top("Пользователи")->child(4), "Guard"));
    EXPECT_EQ(Tokens(Requests()).mid(0, 6), (QStringList{"L", "i0", "r17.0", "w6.5", "w5.5", "w31.5"}));
    EXPECT_EQ(sim.Device.Record(6, 5), DeviceName("Guard"));
    if (code == 5 || code == 11)  // the cable variant's users belong to partition 1
        EXPECT_EQ(sim.Device.Record(31, 5), QByteArray::fromHex("0100"));

    // ---- a system setting ----
    tree->setCurrentItem(Top("Системные настройки"));
    auto* system = dynamic_cast<TTimeForm*>(host.ShownEditor());
    ASSERT_NE(system, nullptr);
    system->NumRepeatUpDown->setValue(9);
    sim.Device.ClearLog();
    system->Apply();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Tokens(Requests()).mid(0, 5), (QStringList{"L", "i0", "r17.0", "w9.0", "w32.0"}));
    EXPECT_EQ(quint8(sim.Device.Record(32, 0).at(1)), 9);

    // ---- whole write and file ----
    if (code == 5 || code == 11) {
        // Opening the user named partition 1; the whole write takes that too.
        EXPECT_EQ(page->Name(30, 0).Text(), "Раздел 1");
        sim.Device.SetRecord(30, 0, QByteArray(reinterpret_cast<const char*>(page->Name(30, 0).Data()), 17));
    }
    WriteBackForgotten();
    ExpectFileLoadsBack(page, code);
}

INSTANTIATE_TEST_SUITE_P(Codes, VariantRoad, ::testing::Values(5, 22, 26, 48),
                         [](const auto& info) { return "Type" + std::to_string(info.param); });
