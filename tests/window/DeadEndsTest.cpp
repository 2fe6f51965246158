// Exchanges that cannot go ahead end at once with a message and leave the
// window idle; nothing waits for "Стоп".

#include "window/WindowSupport.h"

#include "app/engine/ModelTable.h"

#include "editors/InputEditBase.h"
#include "link/IOUnit.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QSerialPort>

namespace {
bool Idle(UserWindow& w)
{
    return w.Main.IdleFlag() == 1 && !w.Main.IsBusy();
}
}  // namespace

TEST_F(WindowFixture, WritingWithoutAConfigurationSaysWhatIsMissing)
{
    UserWindow& w = Open();
    // The window offers no write without a configuration; the engine asked
    // all the same says what is missing.
    EXPECT_FALSE(w.ActionSaveToDevice->isEnabled());
    w.ActionSaveToDevice->trigger();
    w.Main.ActionSaveToDeviceExecute();
    ASSERT_EQ(w.Messages.size(), 1);
    EXPECT_TRUE(w.Messages[0].startsWith("Нет конфигурации для записи в прибор")) << w.Messages[0].toStdString();
    EXPECT_TRUE(Idle(w));
    // The same after a configuration was closed.
    w.Main.CreateDeviceItemClick(54);
    EXPECT_TRUE(w.ActionSaveToDevice->isEnabled());
    w.ActionCloseCfgAction->trigger();
    ASSERT_EQ(w.Main.CurrentPage(), nullptr);
    EXPECT_FALSE(w.ActionSaveToDevice->isEnabled());
    w.Main.ActionSaveToDeviceExecute();
    EXPECT_EQ(w.Messages.size(), 2);
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(w.CodePrompts, 0);
}

TEST_F(WindowFixture, ReadsAndWritesOnALinkWithoutItsRoadEndAtOnce)
{
    UserWindow& w = Open();
    w.Main.CreateDeviceItemClick(54);
    // The links' roads taken away (those not built yet have none anyway).
    w.Main.OpenUsb = nullptr;
    w.Main.OpenReceiverChannel = nullptr;
    w.Main.UdpRead = nullptr;
    w.Main.UdpWrite = nullptr;
    for (const char* link : {"USB", "IP", "UDP"}) {
        SCOPED_TRACE(link);
        w.Main.SelectPort(link);
        for (QAction* action : {w.ActionLoadFromDevice, w.ActionSaveToDevice}) {
            w.Messages.clear();
            action->trigger();
            ASSERT_EQ(w.Messages.size(), 1);
            EXPECT_TRUE(w.Messages[0].contains(QString("Связь через ") + link)) << w.Messages[0].toStdString();
            EXPECT_TRUE(Idle(w));
            EXPECT_TRUE(w.Main.ConfigQueue.IsEmpty());
        }
    }
    // The configuration on screen stays.
    EXPECT_NE(w.Main.CurrentPage(), nullptr);
}

TEST_F(SimWindowFixture, ADeviceTypeWithoutAPageIsReportedAtOnceAndLeavesTheWindowIdle)
{
    ASSERT_TRUE(Start(70));
    sim.Device.TypeCode = 4321;
    UserWindow& w = OpenConnected();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Read(10000));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(w.Messages, QStringList{TModelTable::RefusalMessage(4321)});
    EXPECT_TRUE(Idle(w));
    EXPECT_FALSE(w.ActionStop->isEnabled() && w.Main.IsBusy());
    EXPECT_TRUE(w.Main.ConfigQueue.IsEmpty());
    EXPECT_FALSE(w.Main.ResponseTimerActive());
}

TEST_F(SimWindowFixture, APortHeldByAnotherProgramIsReportedAndTriedAgainOnTheNextRead)
{
    ASSERT_TRUE(Start(54));
    QSerialPort holder(sim.SlavePath());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    UserWindow& w = OpenConnected();
    EXPECT_EQ(w.Main.PortState, TLinkState::Error);
    ASSERT_TRUE(Read(10000));
    // Said in the installer's words, on screen and in the box.
    const QString busy = "Ошибка порта: COM1, CreateFile, порт занят другой программой";
    EXPECT_EQ(w.Messages, QStringList{"Не удалось открыть порт связи COM1:\n" + busy});
    EXPECT_EQ(w.ComStatePanel->toolTip(), busy);
    EXPECT_TRUE(w.StatusText->text().contains(busy)) << w.StatusText->text().toStdString();
    EXPECT_TRUE(Idle(w));

    // The other program lets the port go: the next read opens it and reads.
    holder.close();
    w.Messages.clear();
    ASSERT_TRUE(Read());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
    EXPECT_EQ(w.Main.PortState, TLinkState::Open);
    EXPECT_NE(w.Main.CurrentPage(), nullptr);
    EXPECT_GT(Tree()->topLevelItemCount(), 0);
}

TEST_F(SimWindowFixture, AnUnpluggedAdaptorEndsTheExchangeAndTheWatchdogReopensThePort)
{
    ASSERT_TRUE(Start(54));
    UserWindow& w = OpenConnected();
    ASSERT_EQ(w.Main.PortState, TLinkState::Open);
    // The adaptor goes in the middle of the read: the device answers the
    // first requests, and the line goes with the next one unanswered.  Only
    // the line's going can end the read: the device's time would not run out
    // before the wait below does.
    constexpr int kAnswered = 20;
    sim.VanishAfter(kAnswered);
    w.Main.ResponseTimeout = 120000;
    w.ActionLoadFromDevice->trigger();
    // Once the window has settled on the read's end (it looks at the end
    // after the engine has gone idle).
    const auto ended = [&] { return Idle(w) && w.StatusText->text().startsWith("Чтение не выполнено"); };
    ASSERT_TRUE(WaitUntil(ended, 60000)) << w.StatusText->text().toStdString();
    // Cut off in the middle: the bar shows how far the read came.
    EXPECT_GT(w.ProgressBar1->value(), 0);
    EXPECT_LT(w.ProgressBar1->value(), w.ProgressBar1->maximum());
    EXPECT_FALSE(sim.IsRunning());
    EXPECT_EQ(sim.Device.Requests().size(), kAnswered + 1);
    EXPECT_EQ(w.Main.PortState, TLinkState::Error);
    EXPECT_EQ(w.Messages, QStringList{"Нет ответа от прибора. Сеанс связи будет завершен!"});
    EXPECT_TRUE(w.Main.IOUnit->TransmitBuffer.isEmpty());
    EXPECT_TRUE(w.Main.ReadIncomplete);
    // The watchdog tries the port again while it is in the error state.  The
    // adaptor's device node is gone (pointed at a path that is not there: a
    // pseudo-terminal's freed number may already be another test's).
    {
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM1", dir.path() + "/unplugged");
        settings->sync();
    }
    w.Main.LastPortError.clear();
    const QString end = w.StatusText->text();
    w.Main.Timer2Timer();
    const QString gone = "Ошибка порта: COM1, CreateFile, такого порта нет в системе";
    EXPECT_EQ(w.Main.LastPortError, gone);
    // The read's end stays on the line; its hint adds the port's error.
    EXPECT_EQ(w.StatusText->text(), end);
    EXPECT_TRUE(w.StatusText->toolTip().endsWith("\n" + gone)) << w.StatusText->toolTip().toStdString();
    EXPECT_EQ(w.ComStatePanel->text(), "Ошибка");
    EXPECT_EQ(w.Main.PortState, TLinkState::Error);

    // The adaptor is plugged in again (under a new device node): the
    // watchdog's next try opens it, and a read goes through.
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    {
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM1", sim.SlavePath());
        settings->sync();
    }
    w.Main.Timer2Timer();
    EXPECT_EQ(w.Main.PortState, TLinkState::Open) << w.Main.LastPortError.toStdString();
    w.Messages.clear();
    ASSERT_TRUE(Read());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
    EXPECT_FALSE(w.Main.ReadIncomplete);
}

TEST_F(SimWindowFixture, StopInTheMiddleOfAReadLeavesAnIncompleteConfigurationThatSaysSo)
{
    ASSERT_TRUE(Start(70));
    UserWindow& w = OpenConnected();
    // The device answers a number of requests and then falls silent, and
    // the program waits for it: "Стоп" comes in the middle of the read
    // however fast or slow the machine is.
    constexpr int kAnswered = 30;
    int received = 0;
    QObject::connect(&sim, &TSimTransport::frameReceived, &sim, [&] {
        if (++received == kAnswered)
            sim.Device.Faults.Silent = 1000000;
    });
    const int timeout = w.Main.ResponseTimeout;
    w.Main.ResponseTimeout = 600000;
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return received > kAnswered && w.Main.ProgressPos() > 0; }, 60000));
    ASSERT_FALSE(Idle(w));
    w.ActionStop->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle(w); }, 10000));
    Spin(100);
    EXPECT_LT(w.ProgressBar1->value(), w.ProgressBar1->maximum());
    EXPECT_GT(w.ProgressBar1->value(), 0);
    ASSERT_TRUE(w.Main.ReadIncomplete);
    sim.Device.Faults.Silent = 0;
    w.Main.ResponseTimeout = timeout;

    ExpectSaveAndWriteAskFirst(dir.path() + "/part.vkf");
    EXPECT_TRUE(Idle(w));
    // A whole read makes it complete again.
    ASSERT_TRUE(Read());
    EXPECT_FALSE(w.Main.ReadIncomplete);
}

TEST_F(WindowFixture, ATextReportOfAPageWithoutOneSaysSoAndWritesNothing)
{
    UserWindow& w = Open();
    w.Main.CreateDeviceItemClick(54);
    const QString file = dir.path() + "/report.txt";
    EXPECT_FALSE(w.ExportFile(file));
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(w.Messages.size(), 1);
    EXPECT_TRUE(w.Messages[0].startsWith("Текстовый отчет для этого прибора не предусмотрен."));
}

TEST_F(WindowFixture, AppliedChangesAreNotDroppedWithoutAQuestion)
{
    UserWindow& w = Open();
    w.Main.CreateDeviceItemClick(54);
    QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
    inputs->setExpanded(true);
    ClickNode(Tree(), inputs->child(0));
    auto* input = dynamic_cast<TInputEditBase*>(w.ShownEditor());
    ASSERT_NE(input, nullptr);
    input->DelayInEdit->setText("10");
    input->DelayOutEdit->setText("10");
    input->Modified = true;
    ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }));
    w.ActionOK->trigger();
    ASSERT_TRUE(w.Main.ChangesUnsaved) << w.Questions.join("|").toStdString() << w.Messages.join("|").toStdString();
    const QString question = "Изменения конфигурации не записаны в прибор и не сохранены в файл.\n"
                             "Они будут потеряны. Продолжить?";

    // No keeps the configuration, whatever was asked for.
    w.ActionCloseCfgAction->trigger();
    C1Trigger(w, 57);
    w.AskOpenFile = [] { return QString("/nonexistent.vkf"); };
    w.ActionLoadFromFile->trigger();
    w.close();
    EXPECT_EQ(w.Questions, QStringList(4, question));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Main.CurrentPage()->TypeCode, 54);
    EXPECT_TRUE(w.Messages.isEmpty());

    // Saved to a file, nothing is asked.
    ASSERT_TRUE(w.ExportFile(dir.path() + "/c.vkf"));
    w.Questions.clear();
    C1Trigger(w, 57);
    EXPECT_TRUE(w.Questions.isEmpty());
    EXPECT_EQ(w.Main.CurrentPage()->TypeCode, 57);
}

TEST_F(SimWindowFixture, ReadingTheStateKeepsTheConfigurationOnScreen)
{
    ASSERT_TRUE(Start(70));
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    auto* page = dynamic_cast<TCommForm*>(w.Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    // An offline-looking change: the image differs from the device's.
    QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
    inputs->child(2)->setText(0, "<3> Изменено");
    page->ConfigBlock[40] ^= 0x5A;
    const std::vector<quint8> image = page->ConfigBlock;
    const QStringList texts = AllTexts(Tree());
    const DeviceInfoRecord info = w.Main.DeviceInfo;

    w.SelectCombo->setCurrentIndex(2);
    w.SelectComboClick();
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.ShownEditor() && w.ShownEditor()->IsStatusPage(); }, 20000));
    Spin(300);
    w.SelectCombo->setCurrentIndex(0);
    w.SelectComboClick();
    Spin(50);
    EXPECT_EQ(w.Main.CurrentPage(), page);
    EXPECT_EQ(page->ConfigBlock, image);
    EXPECT_EQ(AllTexts(Tree()), texts);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(w.Main.DeviceInfo.Data()), DeviceInfoRecord::Size),
              QByteArray(reinterpret_cast<const char*>(info.Data()), DeviceInfoRecord::Size));
}
