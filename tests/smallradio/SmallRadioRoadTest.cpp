// The small radio panel end to end: the session engine on a pseudo-terminal
// against the simulated panel.  A whole read puts its request list on the
// wire and builds the tree; each editor's apply writes its records, only to
// the device the configuration came from; a whole write gives the
// configuration back; the file keeps it.

#include "SmallRadioSupport.h"
#include "app/engine/ModelTable.h"
#include "editors/AcEditFrmXar.h"
#include "editors/ChEdFrmXar.h"
#include "editors/InputsFormXar.h"
#include "editors/OutputEditForm.h"
#include "editors/TimeFormXar.h"
#include "protocol/Records.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <map>

TEST_F(XarRoad, ReadBuildsTheTreeWriteGivesItBackAndTheFileKeepsIt)
{
    TSmallRadioPage* page = ReadAll();
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), "TVarskXar");
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList read = Sent();
    ASSERT_EQ(read.mid(0, 3), (QStringList{"i0", "L", "i0"}));
    EXPECT_EQ(read.mid(3, 6), (QStringList{"r17.0", "i1", "i2", "i3", "r18.0", "r19.0"}));
    EXPECT_EQ(read.mid(9), XarReadList());
    EXPECT_EQ(XarReadList().size(), 61);

    // The image holds every record at its offset; the event settings keep
    // three of the four bytes read.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Span(page->Record(0, i), 10), sim.Device.Record(0, quint8(i)));
    EXPECT_EQ(Span(page->ConfigBlock.data() + 52 + 6 * 11, 6), sim.Device.Record(5, 11));
    EXPECT_EQ(Span(page->ConfigBlock.data() + 124 + 7 * 41, 7), sim.Device.Record(7, 41));
    EXPECT_EQ(Span(page->ConfigBlock.data() + 418, 3), sim.Device.Record(32, 0).left(3));
    EXPECT_EQ(page->ConfigBlock[421], 0);
    EXPECT_EQ(Span(page->ConfigBlock.data() + 422, 29), sim.Device.Record(9, 0));
    EXPECT_EQ(page->ConfigBlock[0], 0);
    EXPECT_EQ(page->ConfigBlock[1], 0);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);
    EXPECT_EQ(engine.DeviceInfo.RangeStart(), 146000u);
    EXPECT_EQ(engine.DeviceInfo.RangeWidth(), 28000u);

    // The tree.
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, (QStringList{"Общая информация о приборе", "Системные настройки", "Каналы", "Входы", "Выходы",
                                 "Пользователи"}));
    EXPECT_EQ(Top("Каналы")->child(2)->text(0), "Дублирующий канал");
    QTreeWidgetItem* inputs = Top("Входы");
    ASSERT_EQ(inputs->childCount(), 5);
    EXPECT_EQ(inputs->child(0)->text(0), "<1> Вход 1");
    EXPECT_EQ(OverlayIndex(inputs->child(0)), kInactiveOverlay);  // bit 6 clear
    EXPECT_EQ(OverlayIndex(inputs->child(1)), -1);
    QTreeWidgetItem* outputs = Top("Выходы");
    ASSERT_EQ(outputs->childCount(), 7);
    EXPECT_EQ(outputs->child(1)->text(0), "<2> Выход 2");
    EXPECT_EQ(outputs->child(2)->text(0), "<3> Индикатор 1");
    EXPECT_EQ(outputs->child(6)->text(0), "<7> Индикатор 5");
    QTreeWidgetItem* users = Top("Пользователи");
    ASSERT_EQ(users->childCount(), 12);
    EXPECT_EQ(users->child(11)->text(0), "<12> Пользователь 12");
    EXPECT_EQ(NodeKind(users->child(11)), KindUser);

    // ---- whole write: the device forgets everything, the page gives it back ----
    const auto held = ForgetConfiguration(sim.Device);
    ASSERT_NO_FATAL_FAILURE(WriteAll());
    const QStringList written = Sent();
    EXPECT_EQ(written.mid(0, 2), (QStringList{"L", "i0"}));
    EXPECT_EQ(written.mid(2), XarWriteList());
    // Type 32 goes as four bytes: the fourth is block byte 421.
    for (const auto& [key, bytes] : held)
        if (key.first == 32)
            EXPECT_EQ(sim.Device.Record(32, 0), bytes.left(3) + QByteArray(1, '\0'));
        else
            EXPECT_EQ(sim.Device.Record(quint8(key.first), quint8(key.second)), bytes) << key.first << "." << key.second;

    // ---- file ----
    const QString path = dir.path() + "/xar.vkf";
    page->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    ASSERT_EQ(whole.size(), 544);
    // The block's last byte lies behind the scrambled words, in clear.
    EXPECT_EQ(ByteAt(whole, 16 + 450), page->ConfigBlock[450]);
    CfgFileHeader header;
    std::memcpy(header.Bytes.data(), whole.constData(), 16);
    EXPECT_EQ(header.TypeCode(), 32);
    EXPECT_EQ(header.Version(), 2);
    std::unique_ptr<TDevicePage> loaded(TModelTable::Create(32, &engine));
    auto* other = dynamic_cast<TSmallRadioPage*>(loaded.get());
    ASSERT_NE(other, nullptr);
    const DeviceInfoRecord info = engine.DeviceInfo;
    // The body is descrambled whatever version the header gives.
    for (const bool format2 : {true, false}) {
        SCOPED_TRACE(format2);
        std::fill(other->ConfigBlock.begin(), other->ConfigBlock.end(), 0);
        QBuffer body;
        body.setData(whole.mid(16));
        body.open(QIODevice::ReadOnly);
        other->LoadFromStream(body, format2, header.Seed());
        EXPECT_EQ(other->ConfigBlock, page->ConfigBlock);
        EXPECT_EQ(Span(engine.DeviceInfo.Data(), 77), Span(info.Data(), 77));
    }

    // A 300-byte file holds no whole block: nothing of the page changes.
    QBuffer shortBody;
    shortBody.setData(whole.mid(16, 300 - 16));
    shortBody.open(QIODevice::ReadOnly);
    const std::vector<quint8> before = other->ConfigBlock;
    try {
        other->LoadFromStream(shortBody, true, header.Seed());
        ADD_FAILURE() << "a short file loaded";
    } catch (const TFileError& e) {
        EXPECT_EQ(e.Text, "BadFormat4");
    }
    EXPECT_EQ(other->ConfigBlock, before);
}

TEST_F(XarRoad, EachEditorWritesItsRecords)
{
    TSmallRadioPage* page = ReadAll();
    ASSERT_NE(page, nullptr);
    const auto applied = [&](const QStringList& expected) { ExpectApplied(expected); };
    sim.Device.ClearLog();

    // An input: threshold and activity.
    QTreeWidgetItem* input = Top("Входы")->child(0);
    tree->setCurrentItem(input);
    auto* inputForm = dynamic_cast<TInputsFormXar*>(host.ShownEditor());
    ASSERT_NE(inputForm, nullptr);
    inputForm->UseCheckBox->click();
    inputForm->FuncComboBox->setCurrentIndex(2);
    inputForm->TreshEdit->setText("55");
    inputForm->Apply();
    applied({"L", "i0", "r17.0", "w0.0"});
    EXPECT_EQ(ByteAt(sim.Device.Record(0, 0), 8), 55);
    EXPECT_EQ(ByteAt(sim.Device.Record(0, 0), 9) & 0x7F, 0x40 | 2);
    EXPECT_EQ(OverlayIndex(input), -1);

    // A user's key.
    tree->setCurrentItem(Top("Пользователи")->child(11));
    auto* keyForm = dynamic_cast<TAcEditFrmXar*>(host.ShownEditor());
    ASSERT_NE(keyForm, nullptr);
    EXPECT_EQ(keyForm->NameEdit->text(), "Пользователь 12 (администратор)");
    for (int i = 0; i < 6; ++i) {
        keyForm->EKEdits[size_t(i)]->setText(QString("0%1").arg(i + 1));
        keyForm->EKEdit1Change();
    }
    keyForm->Apply();
    applied({"L", "i0", "r17.0", "w5.11"});
    EXPECT_EQ(sim.Device.Record(5, 11), QByteArray::fromHex("010203040506"));

    // "<3> Индикатор 1" edits output function records 12-17.
    ASSERT_NO_FATAL_FAILURE(EditTheThirdOutput());

    // A channel: the alarm channel's frequency, within the reported range.
    tree->setCurrentItem(Top("Каналы")->child(1));
    auto* channelForm = dynamic_cast<TChEdFrmXar*>(host.ShownEditor());
    ASSERT_NE(channelForm, nullptr);
    channelForm->SenderEdit->setText("17");
    channelForm->ReceiverEdit->setText("18");
    channelForm->RetransEdit->setText("19");
    channelForm->FrequencyEdit->setText("150012600");
    channelForm->Apply();
    applied({"L", "i0", "r17.0", "w9.0"});
    const QByteArray block = sim.Device.Record(9, 0);
    EXPECT_EQ(GetLe32(UBytes(block) + 8), 150012500u);
    EXPECT_EQ(GetLe16(UBytes(block) + 24), 17);

    // The system settings: type 9 then type 32.
    tree->setCurrentItem(Top("Системные настройки"));
    auto* systemForm = dynamic_cast<TTimeFormXar*>(host.ShownEditor());
    ASSERT_NE(systemForm, nullptr);
    systemForm->Enable_short_pack->setChecked(true);
    systemForm->NumRepeatUpDown->setValue(7);
    systemForm->Apply();
    applied({"L", "i0", "r17.0", "w9.0", "w32.0"});
    EXPECT_EQ(ByteAt(sim.Device.Record(32, 0), 1), 7);
    EXPECT_TRUE(ByteAt(sim.Device.Record(9, 0), 28) & 0x10);
}

TEST_F(XarRoad, SingleWritesGoOnlyToTheDeviceTheConfigurationCameFrom)
{
    TSmallRadioPage* page = ReadAll();
    ASSERT_NE(page, nullptr);
    // Another device on the line: the serial number differs.
    sim.Device.SetSerial(0x0A0B0C0D);
    sim.Device.ClearLog();
    ui.YesNo.push_back(false);  // do not read the other device
    const QByteArray before = sim.Device.Record(0, 2);
    page->Input(2).SetThreshold(99);
    page->WriteInput(2, 0);
    ASSERT_TRUE(WaitIdle(10000));
    Spin(20);
    EXPECT_EQ(Sent(), (QStringList{"L", "i0", "r17.0"}));
    EXPECT_EQ(sim.Device.Record(0, 2), before);
    ASSERT_EQ(ui.Questions.size(), 1);
    EXPECT_TRUE(ui.Questions[0].contains("Обнаружен прибор c серийным номером"));

    // A serial reply cut short tells no device apart: nothing is written.
    engine.LoadedSerial = 0x0A0B0C0D;
    engine.DeviceInfo.SetSerial(0x0A0B0C0D);
    sim.Device.Faults.Tamper = [](const QByteArray& reply) {
        if (reply.size() > 5 && ByteAt(reply, 3) == 2 && ByteAt(reply, 4) == 17)
            return SimReplyFrame(2, 17, 0, QByteArray("\x01\x02", 2));
        return reply;
    };
    sim.Device.ClearLog();
    page->WriteInput(2, 0);
    ASSERT_TRUE(WaitIdle(10000));
    Spin(20);
    EXPECT_EQ(Sent(), (QStringList{"L", "i0", "r17.0"}));
    EXPECT_EQ(sim.Device.Record(0, 2), before);
    ASSERT_FALSE(ui.Messages.isEmpty());
    EXPECT_EQ(ui.Messages.last(), "Прибор не сообщил свой серийный номер. Запись не выполнена.");
    sim.Device.Faults.Tamper = nullptr;

    // A configuration that was never read from a device (made offline): the
    // device connected is asked about first (No: nothing written), then,
    // being the one answered about, it is written.
    engine.DeviceInfo.SetSerial(0);
    engine.LoadedSerial = 0;
    sim.Device.ClearLog();
    ui.Messages.clear();
    ui.Questions.clear();
    ui.YesNo.push_back(false);
    page->WriteInput(2, 0);
    ASSERT_TRUE(WaitIdle(10000));
    Spin(20);
    EXPECT_EQ(Sent(), (QStringList{"L", "i0", "r17.0"}));
    EXPECT_EQ(sim.Device.Record(0, 2), before);
    ASSERT_EQ(ui.Questions.size(), 1);
    EXPECT_EQ(ui.Questions[0], "Обнаружен прибор c серийным номером: 168496141\nОбновить конфигурацию?");
    sim.Device.ClearLog();
    page->WriteInput(2, 0);
    ASSERT_TRUE(WaitIdle(10000));
    Spin(20);
    EXPECT_EQ(Sent(), (QStringList{"L", "i0", "r17.0", "w0.2"}));
    EXPECT_EQ(ByteAt(sim.Device.Record(0, 2), 8), 99);
    EXPECT_EQ(ui.Questions.size(), 1);
    EXPECT_TRUE(ui.Messages.isEmpty());
}
