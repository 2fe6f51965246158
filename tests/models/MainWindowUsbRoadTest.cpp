// The real main window, headless, with a USB profile: the RS232-USB adaptor
// (the fake driver) carries the network frames to the simulated receiver's
// objects, and a 16-input GSM panel is read whole and written back through it.

#include "NetworkWindow.h"
#include "app/engine/Settings.h"
#include "connection/RemoteProfile.h"
#include "link/USBThreads.h"
#include "support/FakeEzusb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(MainWindowUsbRoad, ReadAndWriteTheGsmPanelThroughTheAdaptor)
{
    QTemporaryDir dir;
    UseSettingsFile(dir.path() + "/settings.ini");
    TReceiverSimulator receiver;
    TSimObject& object = AddGsmPanelObject(receiver);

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
    const QString places = TIpProfileFile::PlacesDir();
    ASSERT_TRUE(QDir(places).exists());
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
        TNetWindow form;
        form.Main.Timer2.stop();
        form.Main.NetSendWait = 0;
        form.show();
        ASSERT_TRUE(ChooseProfile(form, name));
        ASSERT_EQ(form.Main.PortName, "USB");
        ASSERT_NE(form.Main.Usb(), nullptr);
        ASSERT_TRUE(form.Main.Usb()->IsOpen());

        ASSERT_NO_FATAL_FAILURE(ReadTheGsmPanel(form, object));
        EXPECT_TRUE(receiver.Registrations.isEmpty());  // no receiver channel on this link
        EXPECT_GT(adaptor->Written().size(), 3);         // the frames went out through the adaptor

        // The adaptor plugged in again, the object's session gone meanwhile:
        // a change applied with OK opens a session before it is written.
        form.Main.Usb()->Close();
        ASSERT_TRUE(form.Main.Usb()->Open());
        object.SessionOpen = false;
        ASSERT_NO_FATAL_FAILURE(ChangeThePeriodInASession(form, object, receiver));

        ASSERT_NO_FATAL_FAILURE(WriteBackAForgottenInput(form, object));

        form.Main.ActionStopExecute();
    }
    QFile::remove(file);
    UseSettingsFile(QString());
}
