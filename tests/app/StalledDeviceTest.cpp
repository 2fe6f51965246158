// A device that stops answering for a while, busy with its own work, and
// then answers every request it got meanwhile, the copies the program sent
// again after its time-outs included: through the real window against the
// simulated device.  Each reply counts as the answer to its own request
// only: the further answers to a request sent more than once are left
// alone, a write ends naming what the device refused, and a read ends with
// every record it asked for, the next session hearing only its own answers.

#include "pages/CommForm.h"
#include "protocol/Request.h"
#include "window/FamilyWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace {
const QString kRepeated = "Повторный ответ прибора на запрос, на который он уже ответил, не учтён.";
const QString kUnasked = "Ответ прибора пришёл, когда запроса не было, и не учтён.";

struct StalledDevice : FamilyWindowFixture
{
    // The device falls silent after answering that many more requests, for
    // three of the program's time-outs: each stalled request goes out three
    // or four times, and every copy is answered.
    static constexpr int kTimeout = 400;
    static constexpr int kStall = 3 * kTimeout + kTimeout / 2;
    void StallAfter(int requests)
    {
        form->Main.ResponseTimeout = kTimeout;
        sim.StallAfter(requests, kStall);
    }
    // The requests of one command the device got, as "type:index".
    QStringList Requests(quint8 command) const
    {
        QStringList out;
        for (const QByteArray& r : sim.Device.Requests())
            if (r.size() > 4 && quint8(r[2]) == command)
                out << QString::number(quint8(r[3])) + ":" + QString::number(quint8(r[4]));
        return out;
    }
    // Some request went out more than once.
    bool SentAgain() const
    {
        const QList<QByteArray> requests = sim.Device.Requests();
        for (qsizetype i = 1; i < requests.size(); ++i)
            if (requests[i] == requests[i - 1])
                return true;
        return false;
    }
    bool Idle() { return form->Main.IdleFlag() == 1 && !form->Main.IsBusy(); }
    // Waits for the stall set, then until the exchange has ended and the
    // device has said all it had to say.
    bool StalledAndSettled(const QString& busyText)
    {
        return WaitUntil([&] { return sim.Stalling(); }, 20000) && Settled(busyText);
    }
    bool Settled(const QString& busyText)
    {
        return WaitUntil(
            [&] {
                return Idle() && form->StatusText->text() != busyText && !sim.Stalling() && sim.PendingWrites() == 0;
            },
            60000);
    }
    // The log's lines that say so.
    int Logged(const QString& text) const { return int(form->Memo1->toPlainText().split('\n').filter(text).size()); }
    // After the stall: the device's answers to the requests sent again are
    // logged as repeated, none as unasked.
    void ExpectRepeatedAnswersLogged()
    {
        EXPECT_GE(Logged(kRepeated), 1);
        EXPECT_EQ(Logged(kUnasked), 0);
    }
};
}  // namespace

// A whole write of the large series whose device stalls in the middle and
// then refuses the last record: the refusal arrives as the answer to that
// record, and the write ends saying the device did not take it; the further
// answers to the resent write are logged and change nothing.
TEST_F(StalledDevice, AWholeWriteNamesTheLastRecordRefusedAfterAStall)
{
    ASSERT_TRUE(StartFamily(70));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    // A write as it goes without a stall: its requests and its last record.
    sim.Device.ClearLog();
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(Settled("Запись конфигурации в прибор..."));
    ASSERT_EQ(w.StatusText->text(), "Конфигурация записана в прибор.");
    const int requests = int(sim.Device.Frames.size());
    const QString last = Requests(CmdWriteParam).last();
    const QStringList typeIndex = last.split(':');

    sim.Device.RefusedWrites.insert(quint16(typeIndex[0].toInt() << 8 | typeIndex[1].toInt()),
                                    TDeviceSimulator::AnswerRefused);
    sim.Device.ClearLog();
    w.Memo1->clear();
    StallAfter(requests / 2);
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(StalledAndSettled("Запись конфигурации в прибор..."));
    ASSERT_TRUE(SentAgain());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join('|').toStdString();
    EXPECT_TRUE(w.StatusText->text().startsWith("Конфигурация записана в прибор не полностью. Прибор не принял: "))
        << w.StatusText->text().toStdString();
    EXPECT_TRUE(w.StatusText->toolTip().contains("(тип " + typeIndex[0] + ", индекс " + typeIndex[1] +
                                                 ") — «Неверный формат команды»."))
        << w.StatusText->toolTip().toStdString();
    EXPECT_TRUE(w.Main.ChangesUnsaved);
    ExpectRepeatedAnswersLogged();
}

// A single write after an editor's OK (the system settings: four records),
// the device stalling at the write's first request and refusing its last
// record: the write says the device did not take that record, and the
// change stays in the configuration.
TEST_F(StalledDevice, ASingleWriteRefusedAfterAStallSaysWhatIsNotWritten)
{
    ASSERT_TRUE(StartFamily(70));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    QTreeWidgetItem* node = ChildNode(Tree(), nullptr, "Системные настройки");
    ASSERT_NE(node, nullptr);
    ClickNode(Tree(), node);
    ASSERT_TRUE(WaitUntil([&] { return Idle() && w.ShownEditor(); }, 20000));
    QCheckBox* box = nullptr;
    for (QCheckBox* c : w.ShownEditor()->findChildren<QCheckBox*>())
        if (c->isVisibleTo(&w) && c->isEnabledTo(&w)) {
            box = c;
            break;
        }
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }, 2000));

    // The channels' record (type 64), written last, is refused.
    sim.Device.RefusedWrites.insert(quint16(64 << 8), TDeviceSimulator::AnswerRefused);
    sim.Device.ClearLog();
    StallAfter(0);
    w.ActionOK->trigger();
    ASSERT_TRUE(StalledAndSettled("Запись изменения в прибор..."));
    ASSERT_TRUE(SentAgain());
    ASSERT_EQ(Requests(CmdWriteParam).last(), "64:0");
    EXPECT_EQ(w.StatusText->text(), "Изменение записано в прибор не полностью. Прибор не принял: «Конфигурация каналов»[0].");
    EXPECT_TRUE(w.StatusText->toolTip().contains("Прибор не принял: «Конфигурация каналов» (тип 64, индекс 0)"))
        << w.StatusText->toolTip().toStdString();
    EXPECT_TRUE(w.Main.ChangesUnsaved);
    ExpectRepeatedAnswersLogged();
}

// A read whose device stalls in the middle ends with every record it asked
// for, as the device holds it; a second read right after gets its own
// identification and login answers and the same configuration.
TEST_F(StalledDevice, AReadAfterAStallHoldsTheDevicesRecordsAndTheNextReadItsOwnAnswers)
{
    ASSERT_TRUE(StartFamily(70));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    // A read as it goes without a stall: the records it asks for last.
    sim.Device.ClearLog();
    ASSERT_TRUE(Read());
    const int requests = int(sim.Device.Frames.size());
    QList<std::pair<quint8, quint8>> lastRecords;
    auto* page = dynamic_cast<TCommForm*>(w.Main.ConfigurationPage());
    ASSERT_NE(page, nullptr);
    const QStringList reads = Requests(CmdReadParam);
    for (qsizetype i = reads.size() - 1; i >= 0 && lastRecords.size() < 3; --i) {
        const quint8 type = quint8(reads[i].section(':', 0, 0).toInt());
        const quint8 index = quint8(reads[i].section(':', 1, 1).toInt());
        const TRecordLayout* layout = page->Layout() ? page->Layout()->Find(type) : nullptr;
        // Records stored as they come (not the names, not the service records).
        if (!layout || !page->Record(type, index) || type == 2 || type == 6 || type == 13 || type == 30)
            continue;
        lastRecords.append({type, index});
    }
    ASSERT_FALSE(lastRecords.isEmpty());
    // The device holds other values in them now.
    for (const auto& [type, index] : lastRecords) {
        QByteArray bytes = sim.Device.Record(type, index);
        ASSERT_FALSE(bytes.isEmpty());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(0x11 * (i % 7 + 1) + type);
        ASSERT_TRUE(sim.Device.SetRecord(type, index, bytes));
    }
    const auto holdsTheDevicesRecords = [&] {
        auto* now = dynamic_cast<TCommForm*>(w.Main.ConfigurationPage());
        ASSERT_NE(now, nullptr);
        for (const auto& [type, index] : lastRecords) {
            const QByteArray device = sim.Device.Record(type, index);
            const int size = int(device.size());
            const QByteArray shown(reinterpret_cast<const char*>(now->Record(type, index)), size);
            EXPECT_EQ(HexLine(shown), HexLine(device)) << int(type) << ":" << int(index);
        }
    };

    sim.Device.ClearLog();
    w.Memo1->clear();
    StallAfter(requests / 2);
    form->ActionLoadFromDevice->trigger();
    // At the read's end every record it asked for is in.
    bool checkedAtTheEnd = false;
    QObject::connect(&w.Main, &TSessionEngine::idleChanged, form.get(), [&](int idle) {
        if (idle == 1 && !checkedAtTheEnd) {
            checkedAtTheEnd = true;
            holdsTheDevicesRecords();
        }
    });
    ASSERT_TRUE(StalledAndSettled("Чтение конфигурации из прибора..."));
    ASSERT_TRUE(SentAgain());
    ASSERT_TRUE(checkedAtTheEnd);
    EXPECT_FALSE(w.Main.ReadIncomplete);
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join('|').toStdString();
    ExpectRepeatedAnswersLogged();

    // The second read: every answer is its own, none is left over.
    w.Memo1->clear();
    sim.Device.ClearLog();
    ASSERT_TRUE(Read());
    ASSERT_TRUE(Settled("Чтение конфигурации из прибора..."));
    EXPECT_FALSE(SentAgain());
    EXPECT_EQ(int(sim.Device.Frames.size()), requests);
    EXPECT_EQ(sim.Device.Replies.size(), sim.Device.Frames.size());
    EXPECT_EQ(Logged(kRepeated), 0);
    EXPECT_EQ(Logged(kUnasked), 0);
    EXPECT_EQ(w.Main.DeviceInfo.TypeCode(), 70);
    EXPECT_EQ(w.Main.DeviceInfo.Serial(), sim.Device.Serial());
    EXPECT_FALSE(w.Main.ReadIncomplete);
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join('|').toStdString();
    holdsTheDevicesRecords();
}
