// The Kyv radio device end to end: the session engine on a pseudo-terminal
// against the simulated device.  A whole read puts its request list on the
// wire, a whole write gives the configuration back (also into another unit of
// the same type), the editors' applies write their records, the system page's
// buttons write the identifier with the access code and the remote code,
// which never show in the protocol log.

#include "pages/StoredValue.h"
#include "KyvSupport.h"
#include "editors/AcEditFrmXar.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/OutputEditForm.h"
#include "editors/RadioChannelForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <map>

using namespace kyv_test;

namespace {
// The dialogs of the system page's buttons, answered by the test.
struct KyvCodes : KyvRoad
{
    decltype(TCommForm::AskCodeAndId) oldAsk = TCommForm::AskCodeAndId;
    decltype(TCommForm::AskRemoteCode) oldAskRemote = TCommForm::AskRemoteCode;
    std::optional<std::pair<QString, QString>> idAndCode;
    std::optional<QString> remoteCode;

    KyvCodes()
    {
        TCommForm::AskCodeAndId = [this] { return idAndCode; };
        TCommForm::AskRemoteCode = [this] { return remoteCode; };
    }
    ~KyvCodes() override
    {
        TCommForm::AskCodeAndId = oldAsk;
        TCommForm::AskRemoteCode = oldAskRemote;
    }
};
}  // namespace

TEST_F(KyvRoad, AWholeReadFillsTheBlockAndAWholeWriteGivesItBack)
{
    ASSERT_NE(ReadAll(), nullptr);
    TVarskKyv* page = Kyv();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(engine.FailedReplies, 0);
    EXPECT_EQ(SentAfter("r17.0"), ReadList());
    EXPECT_FALSE(log.join('\n').contains("Чтение конфигурации"));

    const std::vector<quint8>& block = page->ConfigBlock;
    ASSERT_EQ(block.size(), 221u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Span(block.data() + 2 + 10 * i, 10), sim.Device.Record(0, quint8(i)));
    for (int u = 0; u < 12; ++u)
        EXPECT_EQ(Span(block.data() + 32 + 6 * u, 6), sim.Device.Record(5, quint8(u)));
    for (int f = 0; f < 12; ++f)
        EXPECT_EQ(Span(block.data() + 104 + 7 * f, 7), sim.Device.Record(7, quint8(f)));
    EXPECT_EQ(Span(block.data() + 188, 3), sim.Device.Record(32, 0).left(3));
    EXPECT_EQ(block[191], 0);
    EXPECT_EQ(Span(block.data() + 192, 29), sim.Device.Record(9, 0));
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 0);
    // The radio range is not read.
    EXPECT_EQ(engine.DeviceInfo.RangeStart(), 0u);
    EXPECT_EQ(tree->topLevelItemCount(), 6);

    // The device forgets its configuration; the whole write gives it back.
    const std::map<std::pair<int, int>, QByteArray> held = ForgetConfiguration();
    sim.Device.ClearLog();
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(30000));
    EXPECT_EQ(engine.FailedReplies, 0);
    EXPECT_EQ(Sent(), QStringList({"L", "i0"}) + WriteList());
    EXPECT_TRUE(ui.Questions.isEmpty()) << ui.Questions.join('|').toStdString();
    for (const QByteArray& r : Requests())
        if (Token(r) == "w32.0")
            EXPECT_EQ(ByteAt(r, 1), 4 + 4);  // four data bytes, the last the reserved byte
    for (const auto& [key, bytes] : held) {
        const QByteArray now = sim.Device.Record(quint8(key.first), quint8(key.second));
        if (key.first == 32)
            EXPECT_EQ(now, bytes.left(3) + QByteArray(1, '\0'));
        else
            EXPECT_EQ(now, bytes) << key.first << "." << key.second;
    }
}

TEST_F(KyvRoad, AConfigurationReadFromOneUnitIsWrittenWholeIntoAnother)
{
    // The first unit: its channel block, input 2 and user 4, byte by byte.
    const QByteArray channels = QByteArray::fromHex(
        "40 0E CF 19 0A 00 00 00"      // telemetry: 433 MHz, receiver 10, no repeater
        "6C DD CE 19 0B 00 0C 00"      // alarm: 432.9875 MHz, receiver 11, repeater 12
        "40 0E CF 19 0D 00 00 00"      // duplicate: 433 MHz, receiver 13
        "2A 00 05 0A 07");             // own address 42, periods 5 and 10, flags
    const QByteArray input = QByteArray::fromHex("01020304 0A 14 03 05 32 45");
    const QByteArray key = QByteArray::fromHex("11 22 33 44 55 66");
    const QByteArray events = QByteArray::fromHex("1E 03 09 00");
    sim.Device.SetRecord(9, 0, channels);
    sim.Device.SetRecord(0, 1, input);
    sim.Device.SetRecord(5, 3, key);
    sim.Device.SetRecord(32, 0, events);
    ASSERT_NE(ReadAll(), nullptr);
    ASSERT_NE(Kyv(), nullptr);

    // A second unit of the same type with another serial number and nothing
    // configured.
    const std::map<std::pair<int, int>, QByteArray> held = ForgetConfiguration();
    sim.Device.SetSerial(0x11111111);
    sim.Device.ClearLog();
    ui.Questions.clear();
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(30000));
    Spin(50);
    // No serial read and no question: the write goes in whole.
    EXPECT_TRUE(ui.Questions.isEmpty()) << ui.Questions.join('|').toStdString();
    EXPECT_EQ(Sent(), QStringList({"L", "i0"}) + WriteList());
    EXPECT_EQ(engine.FailedReplies, 0);
    EXPECT_EQ(sim.Device.Record(9, 0), channels);
    EXPECT_EQ(sim.Device.Record(0, 1), input);
    EXPECT_EQ(sim.Device.Record(5, 3), key);
    EXPECT_EQ(sim.Device.Record(32, 0), events);
    for (const auto& [k, bytes] : held)
        EXPECT_EQ(sim.Device.Record(quint8(k.first), quint8(k.second)), bytes) << k.first << "." << k.second;
}

TEST_F(KyvRoad, AConfigurationMadeOfflineGoesIntoTheDeviceConnected)
{
    engine.CreateDeviceItemClick(34);
    ASSERT_NE(Kyv(), nullptr);
    Kyv()->Input(1).SetEnabled(true);
    sim.Device.ClearLog();
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(30000));
    EXPECT_EQ(Sent(), QStringList({"L", "i0"}) + WriteList());
    EXPECT_EQ(ByteAt(sim.Device.Record(0, 1), 9) & 0x40, 0x40);
}

TEST_F(KyvRoad, EachEditorsApplyWritesItsRecords)
{
    TVarskKyv* page = ReadAll() ? Kyv() : nullptr;
    ASSERT_NE(page, nullptr);
    // The indicator's functions within the output editor's ranges.
    std::memset(page->Record(XOutputFunction, 6), 0, 6 * PackedOutputFunctionRecord::Size);
    struct Case
    {
        QTreeWidgetItem* node;
        QStringList writes;
    };
    const Case cases[] = {
        {Top("Системные настройки"), {"w9.0", "w32.0"}},
        {Top("Канал передачи"), {"w9.0"}},
        {Top("Входы")->child(2), {"w0.2"}},
        {Top("Выходы")->child(1), Range('w', 7, 12).mid(6)},
        {Top("Пользователи")->child(10), {"w5.10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node->text(0).toStdString());
        TEditForm* form = Select(c.node);
        ASSERT_NE(form, nullptr);
        sim.Device.ClearLog();
        form->Apply();
        ASSERT_TRUE(WaitIdle(10000));
        EXPECT_EQ(Sent(), QStringList({"L", "i0", "r17.0"}) + c.writes);
    }

    // A key typed into the user editor reaches the device whole.
    auto* user = dynamic_cast<TAcEditFrmKyv*>(Select(Top("Пользователи")->child(0)));
    ASSERT_NE(user, nullptr);
    const char* digits[] = {"01", "02", "03", "04", "05", "A6"};
    for (int i = 0; i < 6; ++i) {
        user->EKEdits[size_t(i)]->selectAll();
        QTest::keyClicks(user->EKEdits[size_t(i)], digits[i]);
    }
    sim.Device.ClearLog();
    user->Apply();
    ASSERT_TRUE(WaitIdle(10000));
    EXPECT_EQ(sim.Device.Record(5, 0), QByteArray::fromHex("01020304 05A6"));
    EXPECT_EQ(OverlayIndex(Top("Пользователи")->child(0)), -1);
}

TEST_F(KyvRoad, AnInputsHiddenDelaysGoToTheDeviceAsTheirBoxesRead)
{
    // Input 1: a delay zone in use, entry 10 s, exit 20 s, trigger 3, restore
    // 5, threshold 50 %.
    sim.Device.SetRecord(0, 0, QByteArray::fromHex("01020304 0A 14 03 05 32 40"));
    TVarskKyv* page = ReadAll() ? Kyv() : nullptr;
    ASSERT_NE(page, nullptr);
    auto* form = dynamic_cast<TInputsFormKyv*>(Select(Top("Входы")->child(0)));
    ASSERT_NE(form, nullptr);
    host.Panel()->show();
    form->DelayInEdit->selectAll();
    QTest::keyClicks(form->DelayInEdit, "12");
    form->DelayOutEdit->selectAll();
    QTest::keyClicks(form->DelayOutEdit, "34");
    // "24х.часовая" hides the delays; they are stored as their boxes read.
    const int allDay = form->FuncComboBox->findText("24х.часовая");
    ASSERT_GE(allDay, 0);
    form->FuncComboBox->setCurrentIndex(allDay);
    emit form->FuncComboBox->activated(allDay);
    EXPECT_TRUE(form->DelayPanel->isHidden());
    sim.Device.ClearLog();
    form->Apply();
    ASSERT_TRUE(WaitIdle(10000));
    EXPECT_EQ(Sent(), (QStringList{"L", "i0", "r17.0", "w0.0"}));
    EXPECT_EQ(sim.Device.Record(0, 0).toHex(' '), QByteArray::fromHex("01020304 0C 22 03 05 32 42").toHex(' '));
}

TEST_F(KyvRoad, AnInputsFunctionItsListLacksIsShownAsItIsAndReachesTheDeviceUnchanged)
{
    // Input 3: "ИБП Tovrin" (code 11), which only the first two inputs offer;
    // entry 10 s, exit 20 s, trigger 3, restore 5, threshold 50 %, in use.
    sim.Device.SetRecord(0, 2, QByteArray::fromHex("01020304 0A 14 03 05 32 4B"));
    TVarskKyv* page = ReadAll() ? Kyv() : nullptr;
    ASSERT_NE(page, nullptr);
    auto* form = dynamic_cast<TInputsFormKyv*>(Select(Top("Входы")->child(2)));
    ASSERT_NE(form, nullptr);
    host.Panel()->show();
    EXPECT_EQ(form->FuncComboBox->currentText(), "11 (вне списка)");
    EXPECT_FALSE(form->DelayPanel->isVisible());
    sim.Device.ClearLog();
    form->Apply();
    ASSERT_TRUE(WaitIdle(10000));
    EXPECT_EQ(Sent(), (QStringList{"L", "i0", "r17.0", "w0.2"}));
    EXPECT_EQ(sim.Device.Record(0, 2).toHex(' '), QByteArray::fromHex("01020304 0A 14 03 05 32 4B").toHex(' '));
}

TEST_F(KyvCodes, IdentifierWithAccessCodeAndRemoteCode)
{
    TVarskKyv* page = ReadAll() ? Kyv() : nullptr;
    ASSERT_NE(page, nullptr);
    auto* system = dynamic_cast<TTimeFormKyv*>(Select(Top("Системные настройки")));
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->PasswordBut, nullptr);

    // The identifier travels as 16 bits: 65536 (which fits the dialog's five
    // digits) is refused, as are 0, a text and a code out of range.
    struct Refused
    {
        const char* id;
        const char* code;
        const char* message;
    };
    const char* idMessage = "Идентификатор системы должен быть числом\nв диапазоне '1-65535'!";
    const char* codeMessage = "Код доступа должен быть числом\nв диапазоне '1-999999999'!";
    for (const Refused& r : {Refused{"0", "5", idMessage}, Refused{"65536", "5", idMessage},
                             Refused{"99999", "5", idMessage}, Refused{"x", "5", idMessage},
                             Refused{"5", "0", codeMessage}, Refused{"5", "1000000000", codeMessage}}) {
        SCOPED_TRACE(r.id);
        sim.Device.ClearLog();
        ui.Messages.clear();
        idAndCode = std::make_pair(QString(r.id), QString(r.code));
        system->IDButton->click();
        Spin(10);
        EXPECT_EQ(ui.Messages, QStringList{QString::fromUtf8(r.message)});
        EXPECT_TRUE(sim.Device.Frames.isEmpty());
    }
    // Cancelled: nothing.
    idAndCode.reset();
    system->IDButton->click();
    Spin(10);
    EXPECT_TRUE(sim.Device.Frames.isEmpty());

    sim.Device.ClearLog();
    log.clear();
    page->WriteIdAndCode(12345, 987654321);
    ASSERT_TRUE(WaitIdle(10000));
    ASSERT_EQ(Sent(), (QStringList{"L", "w54.0"}));
    EXPECT_EQ(Requests().at(1), QByteArray::fromHex("D00A01360039 30B168DE3A"));
    EXPECT_EQ(sim.Device.Record(54, 0), QByteArray::fromHex("3930B168DE3A"));
    const QString text = log.join('\n');
    EXPECT_FALSE(text.contains("B1 68 DE 3A")) << text.toStdString();
    EXPECT_FALSE(text.contains("B168DE3A", Qt::CaseInsensitive));
    EXPECT_EQ(engine.AccessCode, 777u);

    sim.Device.ClearLog();
    idAndCode = std::make_pair(QString("65535"), QString(" 999999999 "));
    system->IDButton->click();
    ASSERT_TRUE(WaitIdle(10000));
    EXPECT_EQ(sim.Device.Record(54, 0), QByteArray::fromHex("FFFFFFC99A3B"));

    sim.Device.ClearLog();
    log.clear();
    remoteCode = QString("123456789");
    system->PasswordBut->click();
    ASSERT_TRUE(WaitIdle(10000));
    EXPECT_EQ(Sent(), (QStringList{"L", "w55.0"}));
    EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(55, 0))), 123456789u);
    EXPECT_FALSE(log.join('\n').contains("15 CD 5B 07"));
    EXPECT_EQ(engine.AccessCode, 777u);

    sim.Device.ClearLog();
    ui.Messages.clear();
    remoteCode = QString("0");
    system->PasswordBut->click();
    Spin(10);
    EXPECT_TRUE(sim.Device.Frames.isEmpty());
    EXPECT_EQ(ui.Messages, QStringList{"Код удаленного доступа должен быть числом\nв диапазоне '1-999999999'!"});
}
