// The Zuk GSM panel end to end: the session engine on a pseudo-terminal
// against the simulated panel.  A whole read puts its request list on the
// wire, a whole write gives the configuration back (the system record with 5
// and then 29 bytes, the modem settings too), the code buttons change the
// device's codes, the file keeps the configuration.

#include "ZukSupport.h"
#include "app/engine/ModelTable.h"
#include "editors/AcEditFrmXar.h"
#include "editors/ChanEditFrm.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/GatewayEdFrm.h"
#include "protocol/Records.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// These four requests stand between the opening of a session and the record list, in whole reads
// and whole writes alike. The record list therefore starts at entry 7 of a read (three opening
// entries plus four) and at entry 6 of a write (two plus four).
const QStringList kPrologue = {"r17.0", "i1", "i2", "i3"};

// GoogleTest default-constructs the fixture of a TEST_F, so the panel type has to be fixed in a
// default constructor. The base fixture on its own runs with type 64.
struct ZukRoad60 : ZukRoad
{
    ZukRoad60() : ZukRoad(60) {}
};
}  // namespace

// The stages share one session and lean on each other. The block filled by the read is what the
// write sends and what the file must hold, so a failure early on makes the later checks
// meaningless.
TEST_F(ZukRoad, ReadBuildsTheTreeWriteGivesItBackAndTheFileKeepsIt)
{
    TVarskZuk* page = ReadAll();
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), "TVarskZuk");
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList read = Sent();
    ASSERT_EQ(read.mid(0, 3), (QStringList{"i0", "L", "i0"}));
    EXPECT_EQ(read.mid(3, 4), kPrologue);
    EXPECT_EQ(read.mid(7), ZukReadList(true));

    // Records at their offsets; users read as 45, the system record as 63.
    const std::vector<quint8>& block = page->ConfigBlock;
    // For repeated types the last record is compared, because a wrong record size shifts that one
    // the furthest. The areas follow each other without gaps here: inputs end at 2 + 2 * 10 = 22,
    // users at 22 + 24 * 6 = 166, outputs at 166 + 12 * 7 = 250.
    EXPECT_EQ(ZukBytes(block.data() + 2 + 10, 10), sim.Device.Record(42, 1));
    EXPECT_EQ(ZukBytes(block.data() + 22 + 6 * 23, 6), sim.Device.Record(5, 23));
    EXPECT_EQ(ZukBytes(block.data() + 166 + 7 * 11, 7), sim.Device.Record(7, 11));
    // Bytes 256 to 284 form one run of 29: five bytes of type 9, then two gateway slots of 12
    // bytes at 261 and 273. A type 10 record is longer on the device than its slot, so only its
    // first 12 bytes are compared.
    EXPECT_EQ(ZukBytes(block.data() + 256, 5), sim.Device.Record(9, 0).left(5));
    EXPECT_EQ(ZukBytes(block.data() + 261, 12), sim.Device.Record(10, 0).left(12));
    EXPECT_EQ(ZukBytes(block.data() + 273, 12), sim.Device.Record(10, 1).left(12));
    EXPECT_EQ(ZukBytes(block.data() + 285 + 68, 68), sim.Device.Record(89, 1));
    EXPECT_EQ(ZukBytes(block.data() + 421 + 22, 22), sim.Device.Record(90, 1));
    EXPECT_EQ(ZukBytes(block.data() + 465, 22), sim.Device.Record(99, 0));
    EXPECT_EQ(ZukBytes(block.data() + 487, 6), sim.Device.Record(64, 0));
    EXPECT_EQ(ZukBytes(block.data() + 493, 4), sim.Device.Record(94, 0));
    EXPECT_EQ(block[497], ByteAt(sim.Device.Record(97, 0), 0));
    // The page keeps half of the device's count, so an odd count loses its lowest bit: 7 is kept
    // as 3 and goes back as 6.
    EXPECT_EQ(GetLe16(block.data() + 498), GetLe16(UBytes(sim.Device.Record(98, 0))) / 2);
    // These six bytes lie between the last output record, which ends at 250, and the system record
    // at 256. No record of the read fills them, so they must stay zero.
    EXPECT_EQ(ZukBytes(block.data() + 250, 6), QByteArray(6, '\0'));
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x0A0B0C0Du);
    EXPECT_EQ(page->DeviceAddressText(), QString::number(GetLe16(block.data() + 256)));

    // The tree.
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, (QStringList{"Общая информация о приборе", "Системные настройки", "Настройки GPRS", "Модем",
                                 "Каналы", "Входы", "Шлюзы", "Выходы", "Пользователи"}));
    EXPECT_EQ(NodeKind(Top("Настройки GPRS")), 1);
    EXPECT_EQ(ImageIndex(Top("Модем")), 17);
    EXPECT_EQ(NodeKind(Top("Модем")), 13);
    ASSERT_EQ(Top("Каналы")->childCount(), 3);
    EXPECT_EQ(Top("Каналы")->child(1)->text(0), "Тревожный канал");
    QTreeWidgetItem* inputs = Top("Входы");
    ASSERT_EQ(inputs->childCount(), 2);
    EXPECT_EQ(inputs->child(0)->text(0), "<1> Вход 1");
    // Bit 0x40 of byte 9 marks an input as enabled. FillZuk gives input 0 the value 0x01 and input
    // 1 the value 0x41, so only the first carries the overlay.
    EXPECT_EQ(OverlayIndex(inputs->child(0)), kInactiveOverlay);
    EXPECT_EQ(OverlayIndex(inputs->child(1)), -1);
    QTreeWidgetItem* gateways = Top("Шлюзы");
    ASSERT_EQ(gateways->childCount(), 2);
    EXPECT_EQ(gateways->child(0)->text(0), "<1> Шлюз 1 (gsm)");
    EXPECT_EQ(gateways->child(1)->text(0), "<2> Шлюз 2 (485)");
    ASSERT_EQ(Top("Выходы")->childCount(), 2);  // no indicators
    EXPECT_EQ(Top("Выходы")->child(1)->text(0), "<2> Выход 2");
    QTreeWidgetItem* users = Top("Пользователи");
    ASSERT_EQ(users->childCount(), 24);
    EXPECT_EQ(users->child(23)->text(0), "<24> Пользователь 24");
    EXPECT_EQ(OverlayIndex(users->child(3)), kInactiveOverlay);  // six zero bytes
    EXPECT_EQ(OverlayIndex(users->child(4)), -1);

    // ---- whole write: the device forgets everything, the page gives it back ----
    const auto held = ForgetConfiguration(sim.Device);
    // The records to compare with are in held, taken before the device forgot them. The page's
    // block is untouched by that, so what comes back to the device has to come from the page.
    ASSERT_NO_FATAL_FAILURE(WriteAll());
    const QStringList written = Sent();
    EXPECT_EQ(written.mid(0, 2), (QStringList{"L", "i0"}));
    EXPECT_EQ(written.mid(2, 4), kPrologue);
    EXPECT_EQ(written.mid(6), ZukWriteList());
    // Type 9 goes with 5 and then with 29 bytes (each with its pad byte).
    QList<int> systemSizes;
    // The length byte counts four bytes besides the data, hence the subtraction. 6 is then five
    // system bytes plus the pad, and 30 is 29 plus the pad.
    for (const QByteArray& r : Requests())
        if (Token(r) == "w9.0")
            systemSizes << ByteAt(r, 1) - 4;
    EXPECT_EQ(systemSizes, (QList<int>{6, 30}));
    // Type 97 has a single byte in the block, and its pad is simply the byte behind it,
    // block[498], which is the low byte of the halved count.
    EXPECT_EQ(LastData("w97.0"), ZukBytes(block.data() + 497, 2));
    EXPECT_EQ(GetLe16(UBytes(LastData("w98.0"))), GetLe16(block.data() + 498) * 2);

    for (const auto& [key, bytes] : held) {
        const quint8 type = quint8(key.first), index = quint8(key.second);
        const QByteArray now = sim.Device.Record(type, index);
        switch (type) {
        case 9:  // the system record with both gateway slots behind it
            // The long w9.0 comes near the end of the write list, after the short one and the type
            // 10 writes, so the device is left with 5 + 12 + 12 = 29 bytes.
            EXPECT_EQ(now, bytes.left(5) + held.at({10, 0}).left(12) + held.at({10, 1}).left(12));
            break;
        case 10:  // 12 bytes of the slot; the 13th is the byte behind it
            EXPECT_EQ(now.left(12), bytes.left(12)) << int(index);
            // Slot 0 ends at 272, so the byte behind it is the first byte of slot 1. Slot 1 ends
            // at 284, so there it is the first byte of the first type 89 record.
            EXPECT_EQ(ByteAt(now, 12), index == 0 ? block[273] : block[285]);
            break;
        case 98:  // the page keeps half of the count
            EXPECT_EQ(GetLe16(UBytes(now)), GetLe16(UBytes(bytes)) / 2 * 2);
            break;
        // None of these types is in ZukWriteList, so a whole write does not restore them and there
        // is nothing to compare.
        case 17: case 18: case 19: case 26: case 55:
            break;
        default:
            EXPECT_EQ(now, bytes) << int(type) << "." << int(index);
        }
    }

    // ---- file ----
    const QString path = dir.path() + "/zuk.vkf";
    page->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    // 16 bytes of header, 500 of the block and 77 of the identity record make 593.
    ASSERT_EQ(whole.size(), 593);
    CfgFileHeader header;
    std::memcpy(header.Bytes.data(), whole.constData(), 16);
    EXPECT_EQ(header.TypeCode(), 64);
    EXPECT_EQ(header.Version(), 2);
    EXPECT_NE(whole.mid(16, 500), ZukBytes(block.data(), 500));  // scrambled
    std::unique_ptr<TDevicePage> loaded(TModelTable::Create(64, &engine));
    auto* other = dynamic_cast<TVarskZuk*>(loaded.get());
    ASSERT_NE(other, nullptr);
    // The second page sits on the same engine, so the identity is copied before the load to leave
    // something independent to compare with.
    const DeviceInfoRecord info = engine.DeviceInfo;
    QBuffer body;
    body.setData(whole.mid(16));
    body.open(QIODevice::ReadOnly);
    other->LoadFromStream(body, true, header.Seed());
    EXPECT_EQ(other->ConfigBlock, page->ConfigBlock);
    EXPECT_EQ(ZukBytes(engine.DeviceInfo.Data(), 77), ZukBytes(info.Data(), 77));

    // Short bodies: the block, then the identity record; nothing changes.
    for (const auto& [size, code] : std::vector<std::pair<int, QString>>{{499, "BadFormat4"}, {576, "BadFormat5"}}) {
        QBuffer part;
        // 499 is one byte short of the block. 576 is the whole block and 76 bytes of the identity
        // record, one short of its 77. Each size thus stops in a different part and gives its own
        // code.
        part.setData(whole.mid(16, size));
        part.open(QIODevice::ReadOnly);
        // The fill differs from the saved configuration, so a loader that copied part of the block
        // before noticing the short body would leave a trace.
        other->ConfigBlock.assign(500, 0x5A);
        try {
            other->LoadFromStream(part, true, header.Seed());
            ADD_FAILURE() << "a short file loaded";
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Text, code);
        }
        EXPECT_EQ(other->ConfigBlock, std::vector<quint8>(500, 0x5A));
    }
}

TEST_F(ZukRoad60, TheModemIsReadOnBothCodes)
{
    TVarskZuk* page = ReadAll();
    ASSERT_NE(page, nullptr);
    // Type 60 must give the same list as type 64, with r94.0 in it.
    EXPECT_EQ(Sent().mid(7), ZukReadList(true));
    EXPECT_EQ(ZukBytes(page->ConfigBlock.data() + 493, 4), sim.Device.Record(94, 0));
}

TEST_F(ZukRoad, EachEditorWritesItsRecords)
{
    TVarskZuk* page = ReadAll();
    ASSERT_NE(page, nullptr);
    const auto applied = [&](const QStringList& expected) {
        // A fatal assertion inside a lambda leaves only the lambda, so the test goes on after a
        // timeout here. The comparison below takes the whole log, which is why the log is cleared
        // before each new edit.
        ASSERT_TRUE(WaitIdle(10000));
        Spin(10);
        EXPECT_EQ(Sent(), expected);
        EXPECT_EQ(engine.FailedReplies, 0);
    };
    sim.Device.ClearLog();

    // A user's key.
    tree->setCurrentItem(Top("Пользователи")->child(3));
    auto* keyForm = dynamic_cast<TAcEditFrmZuk*>(host.ShownEditor());
    ASSERT_NE(keyForm, nullptr);
    EXPECT_EQ(keyForm->Label3->text(), "Код доступа (отключен)");
    keyForm->EKEdits[0]->setFocus();
    keyForm->EKEdits[0]->selectAll();
    QTest::keyClicks(keyForm->EKEdits[0], "1");
    keyForm->Apply();
    applied({"L", "i0", "r17.0", "w5.3"});
    // Users are read as type 45 but written as type 5. This key was six zero bytes, so typing 1
    // into the first box changes only byte 0, and a key that is no longer all zero loses the
    // inactive overlay.
    EXPECT_EQ(sim.Device.Record(5, 3), QByteArray::fromHex("010000000000"));
    EXPECT_EQ(OverlayIndex(Top("Пользователи")->child(3)), -1);
    sim.Device.ClearLog();

    // The alarm channel: bit 0 of byte 5 and byte 3 only; types 9 (5 bytes) and 64.
    const quint8 flagsBefore = page->ConfigBlock[487 + 5];
    tree->setCurrentItem(Top("Каналы")->child(1));
    auto* channel = dynamic_cast<TChanEditFrmZuk*>(host.ShownEditor());
    ASSERT_NE(channel, nullptr);
    // The box is set to the opposite of the bit that was read, so the write has to change it
    // whatever the fill was. Comparing with flagsBefore ^ 1 later also proves that the other seven
    // bits survived.
    channel->AlertCUsedCheckBox->setChecked(!(flagsBefore & 1));
    channel->AGateCBox->setCurrentIndex(1);
    channel->Apply();
    applied({"L", "i0", "r17.0", "w9.0", "w64.0"});
    EXPECT_EQ(LastData("w9.0").size(), 6);  // 5 and the pad
    EXPECT_EQ(ByteAt(sim.Device.Record(64, 0), 5), flagsBefore ^ 1);
    EXPECT_EQ(ByteAt(sim.Device.Record(64, 0), 3), 1);
    sim.Device.ClearLog();

    // Gateway 2 (RS-485): the editor's 13th byte never reaches the SIM record.
    const QByteArray simBefore = ZukBytes(page->ConfigBlock.data() + 285, 68);
    const QByteArray gateway1Before = ZukBytes(page->ConfigBlock.data() + 261, 12);
    tree->setCurrentItem(Top("Шлюзы")->child(1));
    auto* gateway = dynamic_cast<TGatewayEditBase*>(host.ShownEditor());
    ASSERT_NE(gateway, nullptr);
    // The slot covers bytes 273 to 284. An editor bound straight to it would have its byte 12 at
    // block[285], inside the first type 89 record, so it must work on a buffer of its own.
    EXPECT_NE(gateway->BoundRecord, page->ConfigBlock.data() + 273);
    gateway->BoundRecord[12] = 0xEE;  // whatever the editor keeps there
    gateway->Edit2->setText("100");
    gateway->Apply();
    applied({"L", "i0", "r17.0", "w10.1"});
    EXPECT_EQ(ZukBytes(page->ConfigBlock.data() + 285, 68), simBefore);
    EXPECT_EQ(ZukBytes(page->ConfigBlock.data() + 261, 12), gateway1Before);
    EXPECT_EQ(sim.Device.Record(10, 1).left(12), ZukBytes(page->ConfigBlock.data() + 273, 12));
    // The 13th byte sent comes from the block and not from the editor's 0xEE. The mask is needed
    // because at() gives a char, which may be signed: 0xEE would then compare as -18 instead of
    // 238.
    EXPECT_EQ(ByteAt(sim.Device.Record(10, 1), 12), simBefore.at(0) & 0xFF);
    sim.Device.ClearLog();

    // Input 1: enabled, written as type 42.
    tree->setCurrentItem(Top("Входы")->child(0));
    auto* input = dynamic_cast<TInputsFormZuk*>(host.ShownEditor());
    ASSERT_NE(input, nullptr);
    input->UseCheckBox->click();
    input->Apply();
    applied({"L", "i0", "r17.0", "w42.0"});
    EXPECT_EQ(ByteAt(sim.Device.Record(42, 0), 9) & 0x40, 0x40);
    EXPECT_EQ(OverlayIndex(Top("Входы")->child(0)), -1);
    sim.Device.ClearLog();

    // The GPRS and the system writes of the page.
    page->WriteGprsSettings(0, 0);
    applied({"L", "i0", "r17.0", "w89.0", "w89.1", "w90.0", "w90.1", "w99.0", "w9.0"});
    // This write takes the long form, which carries both gateway slots, while the channel editor
    // above sent only the first five bytes.
    EXPECT_EQ(LastData("w9.0").size(), 30);  // 29 and the pad
    sim.Device.ClearLog();
    page->WriteSystemSettings(0, 0);
    applied({"L", "i0", "r17.0", "w9.0", "w97.0", "w98.0", "w64.0"});
    sim.Device.ClearLog();
    page->WriteModemSettings(0, 0);
    applied({"L", "i0", "r17.0", "w94.0"});
    sim.Device.ClearLog();
    page->WriteOutput(1, 0);
    // One output owns six records of type 7, so output 1 covers 1 * 6 = 6 up to 11.
    applied({"L", "i0", "r17.0", "w7.6", "w7.7", "w7.8", "w7.9", "w7.10", "w7.11"});
}

TEST_F(ZukRoad, TheLocalCodeIsTheSessionsOnlyOnceTheDeviceTookIt)
{
    ASSERT_NE(ReadAll(), nullptr);
    TVarskZuk* page = Page();
    const QString message = "Код доступа должен быть числом\nв диапазоне '1-999999'!";
    // Refused texts: nothing is queued.
    for (const QString& text : {QString("0"), QString("1000000"), QString("12a"), QString("")}) {
        sim.Device.ClearLog();
        ui.Messages.clear();
        ui.Texts.push_back(text);
        page->ChangeLocalCode();
        // Time for a wrongly queued request to reach the simulator. Without it the empty log would
        // prove little.
        Spin(20);
        EXPECT_EQ(ui.Messages, QStringList{message}) << text.toStdString();
        EXPECT_TRUE(sim.Device.Frames.isEmpty());
        EXPECT_EQ(engine.IdleFlag(), 1);
    }
    EXPECT_EQ(ui.Prompts.last(), "Введите код доступа (число в диапазоне 1-999999)");

    // The device refuses the write: the session keeps its code.
    sim.Device.ClearLog();
    // Only the reply to type 37 is replaced; the simulator has handled the write by then. Its code
    // is therefore put back to 777 by hand below, or the next login would not match the session's
    // code.
    sim.Device.Faults.Tamper = [](const QByteArray& reply) {
        return ByteAt(reply, 4) == 37 ? SimFailureFrame(1, 37, 0, 255) : reply;
    };
    ui.Texts.push_back(QString("999999"));
    page->ChangeLocalCode();
    ASSERT_TRUE(WaitIdle(10000));
    EXPECT_EQ(engine.AccessCode, 777u);
    // Left in place, this would turn the reply to the accepted write below into a failure too.
    sim.Device.Faults.Tamper = nullptr;
    sim.Device.AccessCode = 777;  // it refused: its code is the old one

    // Accepted (through the system page's button): the device and the
    // session use the new code.
    tree->setCurrentItem(Top("Системные настройки"));
    auto* system = dynamic_cast<TTimeFormZuk*>(host.ShownEditor());
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->PasswordBut, nullptr);
    ASSERT_NE(system->RemPasswordBut, nullptr);
    sim.Device.ClearLog();
    log.clear();
    ui.Texts.push_back(QString("999999"));
    system->PasswordBut->click();
    ASSERT_TRUE(WaitIdle(10000));
    EXPECT_EQ(Sent(), (QStringList{"L", "w37.0"}));
    EXPECT_EQ(sim.Device.AccessCode, 999999u);
    EXPECT_EQ(engine.AccessCode, 999999u);
    // The code is not in the protocol log: 999999 is 3F 42 0F 00.
    for (const QString& line : log)
        EXPECT_FALSE(line.contains("3F 42 0F")) << line.toStdString();

    // The remote code: type 55, the session's code stays.
    sim.Device.ClearLog();
    ui.Messages.clear();
    ui.Texts.push_back(QString("1000000000"));
    page->ChangeRemoteCode();
    EXPECT_EQ(ui.Messages, QStringList{"Код удвленного доступа должен быть числом\nв диапазоне '1-999999999'!"});
    ui.Texts.push_back(QString("999999999"));
    system->RemPasswordBut->click();
    ASSERT_TRUE(WaitIdle(10000));
    // The log was cleared before the refused entry of 1000000000, so this exact list also shows
    // that the refusal sent nothing.
    EXPECT_EQ(Sent(), (QStringList{"L", "w55.0"}));
    EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(55, 0))), 999999999u);
    EXPECT_EQ(engine.AccessCode, 999999u);
}
