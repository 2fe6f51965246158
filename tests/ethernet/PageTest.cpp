// The module's page: its block, tree, file, the writes on a serial link, the
// state panel and the export.

#include "app/engine/ModelTable.h"
#include "models/ethernet/EthSetForm.h"
#include "models/ethernet/TovrinEthernet.h"
#include "protocol/Bytes.h"
#include "editors/InfoForm.h"
#include "pages/TreeNodes.h"
#include "support/HostedEngine.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Tests the module's page without a link: replies are handed straight to OnParamReply and
// OnStateReply, and writes and reads are judged by the requests they leave in the engine's
// ConfigQueue. The hosted engine supplies the trees and the place where editors appear, so picking
// a node shows an editor that the test fetches with ShownEditor. Tree events have to be attached
// before a node is picked. The page's 32-byte ConfigBlock is shared by the replies, the settings
// editor, the writes and the file.
struct EthernetPage : ::testing::Test
{
    THostedEngine hosted;
    TSessionEngine& engine = hosted.engine;
    // Declared after the engine it points to, so that it is destroyed first.
    std::unique_ptr<TTovrinEthernet> page;
    QTemporaryDir dir;

    EthernetPage()
    {
        page = std::make_unique<TTovrinEthernet>(&engine);
        // Gives 1, 8, 15 and so on up to 218, with no value twice, so a byte that lands in the
        // wrong place is noticed.
        for (int i = 0; i < 32; ++i)
            page->ConfigBlock[size_t(i)] = quint8(i * 7 + 1);
    }

    // The requests queued, as "w94:8" (write, type, data bytes) or "r17".
    QStringList Queued() const
    {
        QStringList out;
        for (const QByteArray& r : engine.ConfigQueue) {
            const int cmd = ByteAt(r, 2);
            // Byte 1 is the length, with 4 bytes that are not data; an odd length means one more
            // byte of padding. Lengths 12 and 13 therefore both print as 8 data bytes. Commands
            // other than 1 and 2 are left out of the list.
            if (cmd == 1)
                out << QString("w%1:%2").arg(ByteAt(r, 3)).arg(ByteAt(r, 1) - 4 - (ByteAt(r, 1) % 2 ? 1 : 0));
            else if (cmd == 2)
                out << QString("r%1").arg(ByteAt(r, 3));
        }
        return out;
    }
};
}  // namespace

TEST_F(EthernetPage, BlockHoldsBothRecords)
{
    EXPECT_EQ(page->ConfigBlock.size(), 32u);
    // Two bytes come before the records: 94 takes 2 to 9 and 93 takes 10 to 31, 22 bytes that end
    // the block.
    EXPECT_EQ(page->Record(94), page->ConfigBlock.data() + 2);
    EXPECT_EQ(page->Record(93), page->ConfigBlock.data() + 10);
    const QByteArray system = QByteArray::fromHex("0102030405060708");
    page->OnParamReply(UBytes(system), 8, 94, 0);
    EXPECT_EQ(page->ConfigBlock[2], 1);
    EXPECT_EQ(page->ConfigBlock[9], 8);
    // A short record is refused whole.
    const QByteArray shortNetwork(21, '\x33');
    page->OnParamReply(UBytes(shortNetwork), 21, 93, 0);
    // Still the filler 71 and not 0x33: a record one byte short of 22 must not be copied even in
    // part.
    EXPECT_EQ(page->ConfigBlock[10], quint8(10 * 7 + 1));
    // The serial number arrives low byte first and goes to the engine's DeviceInfo, not into the
    // block.
    const QByteArray serial = QByteArray::fromHex("78563412");
    page->OnParamReply(UBytes(serial), 4, 17, 0);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x12345678u);
}

TEST_F(EthernetPage, TreeAndEditors)
{
    QTreeWidget* tree = hosted.host.TreeView1();
    page->BuildTree(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Общая информация о приборе");
    EXPECT_EQ(NodeKind(tree->topLevelItem(0)), KindInfo);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Системные настройки");
    EXPECT_EQ(NodeKind(tree->topLevelItem(1)), KindSystem);
    page->AttachTreeEvents();
    tree->setCurrentItem(tree->topLevelItem(1));
    auto* editor = qobject_cast<TEthSetForm*>(hosted.host.ShownEditor());
    ASSERT_NE(editor, nullptr);
    tree->setCurrentItem(tree->topLevelItem(0));
    auto* info = qobject_cast<TInfoForm*>(hosted.host.ShownEditor());
    ASSERT_NE(info, nullptr);
    // isHidden() reports a field hidden by the form itself; isVisible() would also be false just
    // because the window is not shown.
    EXPECT_TRUE(info->NumPartEdit->isHidden());
}

TEST_F(EthernetPage, SettingsApplyOnASerialLinkWritesBothRecords)
{
    engine.AccessCode = 1234;
    hosted.host.TreeView1()->clear();
    page->BuildTree(hosted.host.TreeView1());
    page->AttachTreeEvents();
    hosted.host.TreeView1()->setCurrentItem(hosted.host.TreeView1()->topLevelItem(1));
    auto* editor = qobject_cast<TEthSetForm*>(hosted.host.ShownEditor());
    ASSERT_NE(editor, nullptr);
    // Valid values replace the filler, which makes little sense as settings: bytes 2 and 3, 15 and
    // 22, would read as address 5647, past the limit of 4095.
    editor->TovrinAdrEdit->setText("100");
    editor->TovrinRetrEdit->setText("200");
    editor->RecIPEdit->setText("1.2.3.4");
    editor->MaskSubnetEdit->setText("255.0.0.0");
    editor->GatewayEdit->setText("1.2.3.1");
    editor->StatAdrEdit->setText("1.2.3.5");
    editor->PortEdit->setText("5000");
    engine.SetIdleFlag(1);
    // Emptied just before Apply, so that the list holds what Apply queued and nothing from opening
    // the editor.
    engine.ConfigQueue.Clear();
    editor->Apply();
    EXPECT_EQ(Queued(), QStringList({"r17", "w94:8", "w93:22"}));
    // The address is stored although byte 9 of the filler is 64, with bit 0 clear, which means the
    // family protocol is off.
    EXPECT_EQ(GetLe16(page->ConfigBlock.data() + 2), 100);
}

TEST_F(EthernetPage, WholeWriteOnASerialLinkIsTheSystemRecordOnly)
{
    engine.ConfigQueue.Clear();
    page->WriteAll();
    // Record 93 is left out here, unlike in the editor's Apply, so changed network settings do not
    // reach the module by this road.
    EXPECT_EQ(Queued(), QStringList({"w94:8"}));
}

TEST_F(EthernetPage, ReadAllAsksTheIdentityAndBothRecords)
{
    engine.ConfigQueue.Clear();
    page->ReadAll();
    EXPECT_EQ(Queued(), QStringList({"r17", "r94", "r93"}));
}

TEST_F(EthernetPage, FileRoundTripAndShortFiles)
{
    engine.DeviceInfo.SetTypeCode(51);
    engine.DeviceInfo.SetName(QStringLiteral("Модуль"));
    const QString path = dir.path() + "/module.vkf";
    page->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A 16-byte header, the 32-byte block, then 77 bytes of identity.
    ASSERT_EQ(bytes.size(), 125);
    // The block is stored scrambled.
    EXPECT_NE(bytes.mid(16, 32), QByteArray(reinterpret_cast<const char*>(page->ConfigBlock.data()), 32));
    const quint16 seed = GetLe16(UBytes(bytes) + 12);

    // Takes the file without its header, since LoadFromStream gets the seed from bytes 12 and 13
    // as an argument. Returns the error's text, or an empty string on success.
    const auto load = [&](const QByteArray& body, TTovrinEthernet& target) -> QString {
        QBuffer buffer;
        buffer.setData(body);
        buffer.open(QIODevice::ReadOnly);
        try {
            target.LoadFromStream(buffer, true, seed);
        } catch (const TFileError& e) {
            return e.Text;
        }
        return {};
    };
    const std::vector<quint8> saved = page->ConfigBlock;
    // Cleared so that the name found after loading can only have come from the file.
    engine.DeviceInfo.Clear();
    TTovrinEthernet other(&engine);
    EXPECT_EQ(load(bytes.mid(16), other), "");
    EXPECT_EQ(other.ConfigBlock, saved);
    EXPECT_EQ(engine.DeviceInfo.Name(), QStringLiteral("Модуль"));
    // 124 bytes: the identity record is short; 40 bytes: the block is.
    TTovrinEthernet untouched(&engine);
    EXPECT_EQ(load(bytes.mid(16, 124 - 16), untouched), "BadFormat5");
    EXPECT_EQ(load(bytes.mid(16, 40 - 16), untouched), "BadFormat4");
    // In the 124-byte case the block itself was complete, yet it was not taken: the page must
    // change nothing until the whole file has been read.
    EXPECT_EQ(untouched.ConfigBlock, std::vector<quint8>(32, 0));
}

TEST_F(EthernetPage, ExportSaysThereIsNothingToReport)
{
    const QString path = dir.path() + "/module.txt";
    try {
        page->SaveReport(path);
        // Reached when SaveReport returns without throwing; FAIL() then ends the test.
        FAIL() << "no message";
    } catch (const TFileError& e) {
        EXPECT_TRUE(e.Text.contains("отчет")) << e.Text.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(EthernetPage, StatePanelTakesTenByteRecordsOnly)
{
    page->AttachTreeEvents();
    QTreeWidget* view = hosted.host.ControlView();
    view->clear();
    view->addTopLevelItem(new QTreeWidgetItem(QStringList{"Состояние"}));
    view->addTopLevelItem(new QTreeWidgetItem(QStringList{"Другое"}));
    page->SelectFirstStateNode();
    auto* panel = qobject_cast<TStatistZymForm*>(hosted.host.ShownEditor());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "StatistZymForm");
    EXPECT_EQ(panel->ClockV, nullptr);
    // Low byte first, E803 is 1000, shown as 10.00, and B5FF is -75. The byte 04 is the connection
    // state, and the last five are one state for each input.
    const QByteArray record = QByteArray::fromHex("E803B5FF04" "0003050709");
    for (const int length : {9, 11}) {
        // Cuts the record to 9 bytes or pads it with a zero to 11, so the contents are plausible
        // and the length alone is the reason for refusal.
        QByteArray other = record.leftJustified(length, '\0', true);
        page->OnStateReply(UBytes(other), length, 4, 128);
        EXPECT_EQ(panel->OutV->text(), "") << length;
    }
    page->OnStateReply(UBytes(record), 10, 4, 128);
    EXPECT_EQ(panel->OutV->text(), "10.00");
    EXPECT_EQ(panel->GSMSig->text(), "-75");
    EXPECT_EQ(panel->GSMState->text(), "Подключен к серверу");
    EXPECT_EQ(panel->Inputs[0]->text(), "Активный");
    EXPECT_EQ(panel->Inputs[1]->text(), "Сработал");
    // The fifth input's state is 09, which has no text, so the field stays empty.
    EXPECT_EQ(panel->Inputs[4]->text(), "");
    // Another node hides the panel; a record then goes nowhere.
    view->setCurrentItem(view->topLevelItem(1));
    EXPECT_EQ(hosted.host.ShownEditor(), nullptr);
    // Passes if the call returns: with no panel shown there is nothing to fill.
    page->OnStateReply(UBytes(record), 10, 4, 128);
}

TEST_F(EthernetPage, DefaultsAndTheModelTable)
{
    page->InitDefaults();
    EXPECT_EQ(engine.DeviceInfo.InputCount(), 5);
    EXPECT_EQ(engine.DeviceInfo.OutputCount(), 7);
    EXPECT_EQ(engine.DeviceInfo.UserCount(), 24);
    EXPECT_EQ(engine.DeviceInfo.FunctionsPerOutput(), 6);
    // The page keeps its own copy of the device information, which must match the engine's byte
    // for byte.
    EXPECT_EQ(page->DeviceInfo.Bytes, engine.DeviceInfo.Bytes);
    RegisterEthernetPages();
    EXPECT_TRUE(TModelTable::IsRegistered(TModelTable::ClassForCode(51)));
}
