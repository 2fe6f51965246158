// The real main window, headless, with a USB profile: the RS232-USB adaptor
// (the fake driver) carries the network frames to the simulated receiver's
// objects, and a 16-input GSM panel is read whole and written back through it.

#include "LargeSupport.h"
#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "app/window/NetworkBar.h"
#include "connection/RemoteProfile.h"
#include "link/USBThreads.h"
#include "sim/ReceiverSimulator.h"
#include "support/FakeEzusb.h"
#include "support/Wait.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct UsbWindow : TMainForm
{
    QStringList Messages;
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString&) override { return false; }
    std::optional<QString> AskAccessCode() override { return std::nullopt; }
};
}  // namespace

TEST(MainWindowUsbRoad, ReadAndWriteTheGsmPanelThroughTheAdaptor)
{
    QTemporaryDir dir;
    UseSettingsFile(dir.path() + "/settings.ini");
    TReceiverSimulator receiver;
    TSimObject& object = receiver.AddObject(5, 70, 777, 4242);
    object.Device.SetModel(SimModelFor(70));
    FillDistinctive(object.Device, 16);

    // The adaptor hands what the program writes (in its writer thread) to the
    // simulated network in the main thread; the network's frames come back as
    // the adaptor's bulk data.
    auto adaptor = std::make_shared<FakeAdaptor>();
    adaptor->onWrite = [&receiver](const QByteArray& bytes) {
        QMetaObject::invokeMethod(&receiver, [&receiver, bytes] { receiver.FeedStream(bytes); }, Qt::QueuedConnection);
    };
    receiver.StreamSink = [adaptor](const QByteArray& bytes) { adaptor->Deliver(bytes); };
    // The window opens the profile it starts with at once: the driver it
    // creates then is the one with this adaptor.
    struct Restore
    {
        decltype(TSessionEngine::DefaultUsbDriver) driver = TSessionEngine::DefaultUsbDriver;
        ~Restore() { TSessionEngine::DefaultUsbDriver = driver; }
    } restore;
    TSessionEngine::DefaultUsbDriver = [adaptor] {
        auto driver = std::make_unique<FakeEzusbDriver>();
        driver->adaptors = {adaptor};
        return driver;
    };

    RegisterLargeSeriesPages();
    const QString name = "USB " + QString::number(QCoreApplication::applicationPid());
    const QString places = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/VarskFyx/Places";
    ASSERT_TRUE(QDir().mkpath(places));
    TRemoteInfo head = NetworkProfile::BuiltInHeader();
    head.LinkKind = LinkUsb;
    head.ConfiguratorAddress = 3001;
    TRemoteDeviceRow row;
    row.NumberText = "5";
    row.Name = "Object 5";
    row.AccessCode = 777;
    row.RemoteAccessCode = 4242;
    const QString file = NetworkProfile::ProfilePath(places, name);
    NetworkProfile::Write(file, NetworkProfile::Build(head, {row}, false));
    {
        UsbWindow form;
        form.Main.Timer2.stop();
        form.Main.NetSendWait = 0;
        form.show();
        const int index = form.NetworkBar->ConnectionList->findText(name);
        ASSERT_GE(index, 0);
        form.NetworkBar->ConnectionList->setCurrentIndex(index);
        form.NetworkBar->ConnectionListClick();
        ASSERT_EQ(form.Main.PortName, "USB");
        ASSERT_NE(form.Main.Usb(), nullptr);
        ASSERT_TRUE(form.Main.Usb()->IsOpen());

        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              60000));
        auto* page = dynamic_cast<TVarskVyr_GSM*>(form.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ConfigBlock, ImageOf(object.Device, page->Model().Layout, 16));
        EXPECT_TRUE(object.SessionOpen);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();
        EXPECT_TRUE(receiver.Registrations.isEmpty());  // no receiver channel on this link
        EXPECT_GT(adaptor->Written().size(), 3);         // the frames went out through the adaptor

        // The object forgets a record; the whole write gives it back.
        const QByteArray input = object.Device.Record(2, 4);
        object.Device.SetRecord(2, 4, QByteArray(input.size(), '\0'));
        form.ActionSaveToDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 60000));
        EXPECT_EQ(object.Device.Record(2, 4), input);
        EXPECT_EQ(form.Main.FailedReplies, 0);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();
        form.Main.ActionStopExecute();
    }
    QFile::remove(file);
    UseSettingsFile(QString());
}
