// The older 16-input page end to end: the session engine on a
// pseudo-terminal against the simulated type-7 device holding a distinctive
// configuration.  A read fills the image and the tree, an editor's change
// reaches the device, a whole write gives the configuration back, and a file
// keeps it.

#include "OlderRoad.h"
#include "app/engine/ModelTable.h"
#include "editors/InputsCfgDlg.h"
#include "pages/TreeNodes.h"
#include "support/SimFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <map>

namespace {
struct QelRoad : OlderRoad
{
    QelRoad() : OlderRoad(7) {}
};
}  // namespace

TEST_F(QelRoad, ReadEditWriteAndKeepAConfiguration)
{
    // ---- read ----
    TVarskQel* page = ReadAll(60000);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList read = Tokens(Requests());
    EXPECT_EQ(read.mid(0, 3), (QStringList{"i0", "L", "i0"}));
    Seq s;
    s.R(17).I({1, 2, 3}).R(18).R(19);
    s.R(16).R(9).R(32).R(28).R(27).R(30, 4).R(10, 4).Each('r', {2, 0}, 16).R(7, 30).R(29, 5);
    s.Each('r', {6, 5, 31}, 64).Each('r', {13, 12}, 16).R(15, 4).R(14, 4).R(11, 4).R(25);
    EXPECT_EQ(read.mid(3), s.t);
    std::vector<quint8> expected = ImageOf(sim.Device, PanelConfigLayout(), 16);
    std::fill(expected.begin() + 3841, expected.begin() + 3841 + 16 * 76, 0);  // measuring records are not read
    std::fill(expected.begin() + 5399, expected.begin() + 5499, '.');
    EXPECT_EQ(page->ConfigBlock, expected);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);

    // ---- tree ----
    ASSERT_NE(Top("Входы"), nullptr);
    EXPECT_EQ(Top("Входы")->childCount(), 16);
    EXPECT_EQ(Top("Входы")->child(0)->text(0), "<1> Имя2-0");
    EXPECT_EQ(Top("Пользователи")->child(62)->text(0), "<63> Имя6-63");
    ASSERT_EQ(Top("Разделы")->childCount(), 4);
    EXPECT_EQ(Top("Разделы")->child(2)->text(0), "<3> Имя30-2");

    // ---- an input edited in its editor reaches the device ----
    host.Panel()->show();
    ASSERT_NO_FATAL_FAILURE(RenameThroughEditor<TInputsForm>(Top("Входы")->child(3), "Porch"));
    EXPECT_EQ(Tokens(Requests()).mid(0, 5), (QStringList{"L", "i0", "r17.0", "w2.3", "w0.3"}));
    EXPECT_EQ(sim.Device.Record(2, 3), DeviceName("Porch"));

    // ---- whole write: the device forgets, the page gives it back ----
    WriteBackForgotten();

    // ---- file ----
    ExpectFileLoadsBack(page, 7);
}
