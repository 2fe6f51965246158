// A batch run through the simulated receiver: three objects, one of which
// stays silent.  Each answering object gets its own login and the write
// script with its own number in the radio system record and is ticked; the
// silent one is left unticked after its time-outs and the run goes on.

#include "batch/BatchRunner.h"
#include "batch/BatchScript.h"
#include "protocol/Cp1251.h"
#include "support/ReceiverFixture.h"

#include <QFile>

namespace {

QByteArray Login(quint32 code)
{
    return MakeLoginRequest(code);
}

struct BatchRun : ReceiverFixture
{
    TBatchRunner runner{engine, dir.path()};
    QByteArray channelRecord;
    QByteArray channelWrite;
    QByteArray settingsWrite;

    BatchRun()
    {
        engine.ResponseTimeout = 150;
        engine.NetSendWait = 0;
        ui.BatchShown = true;
        receiver.Objects.front()->Device.AccessCode = kAccess;
        receiver.AddObject(838, 65, 9001, 5151).Silent = false;
        receiver.AddObject(12, 65, 31337, 2020).Silent = true;
        runner.FindObject = [](int number) -> std::optional<TBatchObjectCodes> {
            switch (number) {
            case 838: return TBatchObjectCodes{9001, 5151};
            case 12: return TBatchObjectCodes{31337, 2020};
            default: return std::nullopt;
            }
        };
        channelRecord = QByteArray(29, '\0');
        for (int i = 0; i < 29; ++i)
            channelRecord[i] = char(0x20 + i);
        channelRecord[28] = char(0x01);
        channelWrite = *MakeRequest(CmdWriteParam, reinterpret_cast<const quint8*>(channelRecord.constData()), 29, 9, 0);
        const QByteArray settings(object->Device.Record(32, 0).size(), '\x5A');
        settingsWrite = *MakeRequest(CmdWriteParam, reinterpret_cast<const quint8*>(settings.constData()),
                                     int(settings.size()), 32, 0);
        // What a recording holds: the serial-number read and two writes (the
        // login is never recorded); an initialisation would not be replayed.
        runner.Script.Append(MakeShortRequest(CmdReadParam, 17, 0));
        runner.Script.Append(channelWrite);
        runner.Script.Append(MakeShortRequest(CmdInitDevice, 1, 0));
        runner.Script.Append(settingsWrite);
    }

    QList<QByteArray> RequestsTo(int number) const
    {
        QList<QByteArray> out;
        const quint16 address = quint16(number > 10000 ? number - 10000 : number);
        for (const QByteArray& f : receiver.Frames) {
            const NetFrameHeader h = NetFrameHeader::Decode(reinterpret_cast<const quint8*>(f.constData()));
            if (h.port == PortConfig && h.length > 2 && h.destination == address)
                out << QByteArray(1, char(0xD0)) + f.mid(NetFrameHeader::Size + 2, h.length - 2);
        }
        return out;
    }
    static QByteArray Patched(QByteArray record, int number)
    {
        record[24] = char(number & 0xFF);
        record[25] = char(number >> 8);
        record[28] = char(quint8(record[28]) | 0x40);
        return record;
    }
};

}  // namespace

TEST_F(BatchRun, ThreeObjectsOneSilent)
{
    runner.Objects = {"5", "12", "838"};
    runner.Done = {true, true, true};
    QString error;
    ASSERT_TRUE(runner.GoAll(&error)) << error.toStdString();
    EXPECT_EQ(runner.WriteScript.Count(), 2);
    ASSERT_TRUE(WaitUntil([&] { return !runner.Running(); }, 30000));
    EXPECT_EQ(runner.Done, (QList<bool>{true, false, true}));
    EXPECT_EQ(ui.Messages, QStringList{"Запись скрипта завершена!"});

    // Each answering object: its own login, then the two writes, its own
    // number in the radio system record.
    for (const auto& [number, code] : {std::pair{5, kAccess}, std::pair{838, quint32(9001)}}) {
        const QList<QByteArray> sent = RequestsTo(number);
        ASSERT_EQ(sent.size(), 3) << number;
        EXPECT_EQ(sent[0], Login(code)) << number;
        EXPECT_EQ(sent[1], BatchScript::PatchForObject(channelWrite, number)) << number;
        EXPECT_EQ(sent[2], settingsWrite) << number;
        EXPECT_EQ(receiver.Object(number)->Device.Record(9, 0), Patched(channelRecord, number)) << number;
    }
    // The silent object was asked again and again and holds nothing new.
    EXPECT_GE(RequestsTo(12).size(), 2);
    EXPECT_NE(receiver.Object(12)->Device.Record(9, 0), Patched(channelRecord, 12));
    // The selected object is the one before the run.
    EXPECT_EQ(engine.RemoteInfo.ObjectNumber, kObject);
    EXPECT_EQ(engine.RemoteInfo.AccessCode, kAccess);
}

TEST_F(BatchRun, BadObjectListsAreRefusedWithTheirLine)
{
    QString error;
    EXPECT_FALSE(runner.GoAll(&error));
    EXPECT_FALSE(error.isEmpty());
    for (const char* bad : {"abc", "0", "5000", "14096", "-3", "5 6"}) {
        runner.Objects = {"5", bad};
        runner.Done = {false, false};
        EXPECT_FALSE(runner.GoAll(&error)) << bad;
        EXPECT_TRUE(error.startsWith("Строка 2")) << error.toStdString();
        EXPECT_FALSE(runner.Running());
    }
    EXPECT_TRUE(receiver.Frames.isEmpty());
}

TEST_F(BatchRun, AStoppedRunStartsNoFurtherObject)
{
    runner.Objects = {"12", "5"};
    runner.Done = {false, false};
    ASSERT_TRUE(runner.GoAll(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !receiver.Frames.isEmpty(); }, 5000));
    runner.Stop();
    EXPECT_FALSE(runner.Running());
    Spin(1500);
    EXPECT_TRUE(RequestsTo(5).isEmpty());
    EXPECT_TRUE(ui.Messages.isEmpty());
    EXPECT_EQ(runner.Done, (QList<bool>{false, false}));
}

TEST_F(BatchRun, ObjectListFileKeepsTheLinesAsTyped)
{
    runner.AddObject("5");
    runner.AddObject(QStringLiteral("объект 7"));
    ASSERT_TRUE(runner.SaveObjects());
    QFile f(dir.filePath("Objects.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "5\r\n" + ToCp1251(QStringLiteral("объект 7")) + "\r\n");
    TBatchRunner other(engine, dir.path());
    other.LoadObjects();
    EXPECT_EQ(other.Objects, (QStringList{"5", QStringLiteral("объект 7")}));
    other.Selected = 1;
    EXPECT_EQ(other.CurrentObject(), 0);
    other.Selected = 0;
    EXPECT_EQ(other.CurrentObject(), 5);
    TBatchRunner missing(engine, dir.filePath("nowhere"));
    missing.LoadObjects();
    EXPECT_TRUE(missing.Objects.isEmpty());
    missing.AddObject("1");
    EXPECT_FALSE(missing.SaveObjects());
    EXPECT_EQ(missing.Objects, QStringList{"1"});
}
