// The "USB" link on the fake adaptor driver: opened with the link's
// selection, closed with another's, its state and log texts, the frames
// both ways, and device changes while another link is selected.

#include "app/engine/SessionEngine.h"
#include "app/engine/Settings.h"
#include "link/USBThreads.h"
#include "protocol/ControlPacket.h"
#include "protocol/Frame.h"
#include "support/ControlFrames.h"
#include "support/FakeEzusb.h"
#include "support/ScriptedUi.h"
#include "support/Wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Each test attaches a fake adaptor to the fake driver, selects a link on the engine by name, and
// reads the outcome from the adaptor, the engine's state texts, the collected log and the scripted
// messages. The engine keeps a pointer to the driver, so the driver is declared before it and
// outlives it. Settings and name locks live in a temporary folder, which keeps runs apart from
// each other and from the user's own files.
struct UsbLink : ::testing::Test
{
    QTemporaryDir dir;
    FakeEzusbDriver driver;
    // Null until a test calls Attach; a test that plugs in again replaces it with the new adaptor.
    std::shared_ptr<FakeAdaptor> adaptor;
    TSessionEngine engine;
    TScriptedUi ui;
    QStringList log;

    UsbLink()
    {
        UseSettingsFile(dir.path() + "/settings.ini");
        engine.SetUi(&ui);
        engine.Timer2.stop();
        engine.LogShown = true;
        engine.UsbDriver = &driver;
        engine.UsbLockFolder = dir.path() + "/locks";
        // Connected before any link is selected, so the lines of the first opening are collected
        // too.
        QObject::connect(&engine, &TSessionEngine::logLine, [this](const QString& l) { log << l; });
    }
    // This body runs before the members are destroyed, so the settings path is replaced while the
    // temporary folder still exists.
    ~UsbLink() override { UseSettingsFile(QString()); }
    bool LogHas(const QString& text) const
    {
        for (const QString& l : log)
            if (l.contains(text))
                return true;
        return false;
    }
};

}  // namespace

TEST_F(UsbLink, SelectingTheLinkOpensTheAdaptorAndAnotherLinkClosesIt)
{
    adaptor = driver.Attach(0);
    engine.SelectPort("USB");
    ASSERT_NE(engine.Usb(), nullptr);
    EXPECT_TRUE(engine.Usb()->IsOpen());
    EXPECT_EQ(engine.PortState, TLinkState::Open);
    EXPECT_EQ(engine.ComStateText, "USB Ezusb-0");
    EXPECT_TRUE(LogHas("Открыт порт связи USB Ezusb-0"));
    EXPECT_TRUE(ui.Messages.isEmpty());

    engine.SelectPort("IP");
    EXPECT_FALSE(engine.Usb()->IsOpen());
    EXPECT_EQ(engine.PortState, TLinkState::Closed);
    EXPECT_EQ(engine.ComStateText, "Откл.");
    EXPECT_TRUE(LogHas("Порт связи USB отключен"));

    // Back on "USB": the same adaptor object, opened again.
    TUSBThreads* usb = engine.Usb();
    engine.SelectPort("USB");
    EXPECT_EQ(engine.Usb(), usb);
    EXPECT_TRUE(usb->IsOpen());
}

TEST_F(UsbLink, FramesGoOutThroughTheAdaptorAndItsRepliesReachTheParser)
{
    adaptor = driver.Attach(0);
    engine.RemoteInfo.LinkKind = LinkUsb;
    engine.RemoteInfo.ObjectNumber = 5;
    engine.RemoteInfo.ConfiguratorAddress = 3001;
    engine.SelectPort("USB");
    ASSERT_TRUE(engine.Usb()->IsOpen());
    engine.ControlQueue.Append(CipherCodeRequest());
    engine.SendControlHead();
    // The write is not expected to be done when SendControlHead returns, hence the wait of up to
    // three seconds.
    ASSERT_TRUE(WaitUntil([&] { return !adaptor->Written().isEmpty(); }, 3000));
    const QByteArray frame = adaptor->Written().first();
    // Two bytes, the first of them the sync byte, precede the header; the strict comparison
    // demands at least one byte of payload behind it.
    ASSERT_GT(frame.size(), 2 + NetFrameHeader::Size);
    EXPECT_EQ(quint8(frame[0]), kNetSync);
    const NetFrameHeader h = NetFrameHeader::Decode(reinterpret_cast<const quint8*>(frame.constData()) + 2);
    EXPECT_EQ(h.port, PortControl);
    EXPECT_EQ(h.destination, 5);

    QByteArray packet = CipherCodeRequest();
    // The reply is the request with only bytes 2 and 3 changed; its sender is object 5, the one
    // the request was addressed to.
    packet[2] = char(ControlKindByte(ObjectDevice, ControlReply));
    packet[3] = 5;
    adaptor->Deliver(ControlFrom(engine.RemoteInfo.ObjectNumber, packet));
    EXPECT_TRUE(WaitUntil([&] { return LogHas("<<[Прибор] Ответ на неизвестную команду"); }, 3000));
    engine.ActionStopExecute();
}

TEST_F(UsbLink, ABulkErrorClosesTheLinkAndShowsItOff)
{
    adaptor = driver.Attach(0);
    engine.SelectPort("USB");
    ASSERT_TRUE(engine.Usb()->IsOpen());
    adaptor->FailReads();
    // The read failure alone has to close the link: no other link is selected and no device change
    // is announced.
    ASSERT_TRUE(WaitUntil([&] { return !engine.Usb()->IsOpen(); }, 3000));
    EXPECT_EQ(engine.ComStateText, "Откл.");
    EXPECT_EQ(engine.PortState, TLinkState::Closed);
    EXPECT_TRUE(LogHas("Порт связи USB отключен"));
    // Plugged in again.
    adaptor = driver.Attach(0);
    // "USB" is still the selected link, so the announced change is enough to reopen it without
    // another SelectPort.
    driver.Changed();
    EXPECT_TRUE(engine.Usb()->IsOpen());
    EXPECT_EQ(engine.ComStateText, "USB Ezusb-0");
}

TEST_F(UsbLink, APluggedAdaptorIsTakenUpOnlyWhileTheUsbLinkIsSelected)
{
    engine.SelectPort("USB");  // nothing attached yet
    // A missing adaptor still leaves a link object, merely closed; Usb() is null only when no name
    // could be taken, as the last test shows.
    ASSERT_NE(engine.Usb(), nullptr);
    EXPECT_FALSE(engine.Usb()->IsOpen());
    engine.SelectPort("IP");
    // Taken after the switch to "IP", so the later comparison shows that the device change left
    // the text alone.
    const QString shown = engine.ComStateText;
    adaptor = driver.Attach(0);
    driver.Changed();
    EXPECT_FALSE(engine.Usb()->IsOpen());
    EXPECT_EQ(engine.ComStateText, shown);
    EXPECT_EQ(engine.PortName, "IP");

    engine.SelectPort("USB");
    driver.Changed();
    // Checked after both the selection and the announced change, so it does not tell which of the
    // two opened the adaptor.
    EXPECT_TRUE(engine.Usb()->IsOpen());
}

TEST_F(UsbLink, AnAdaptorWithoutFirmwareAndNoFirmwareFileIsToldPlainly)
{
    adaptor = driver.Attach(0, Ezusb::kProductNoFirmware);
    engine.SelectPort("USB");
    EXPECT_FALSE(engine.Usb()->IsOpen());
    // Asserted, not just expected, because the next line indexes the first message.
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].contains("UsbAdaptorFirmware"));
    EXPECT_TRUE(adaptor->Downloads().isEmpty());
}

TEST_F(UsbLink, AllNamesTakenIsShownAndTriedAgainAtTheNextSelection)
{
    // Another program holds every name (here: this one's own lock files).
    std::vector<std::unique_ptr<TUSBThreads>> others;
    // Ten links take the names Ezusb-0 to Ezusb-9, leaving none for the engine.
    for (int i = 0; i < 10; ++i)
        others.push_back(std::make_unique<TUSBThreads>(driver, dir.path() + "/locks", nullptr));
    driver.OnDeviceChange = nullptr;
    engine.SelectPort("USB");
    EXPECT_EQ(engine.Usb(), nullptr);
    EXPECT_EQ(ui.Messages, QStringList{"Все переходы RS232-USB заняты!"});
    // Destroying the last link frees its name, so the engine's next attempt must get Ezusb-9.
    others.pop_back();
    engine.SelectPort("IP");
    engine.SelectPort("USB");
    ASSERT_NE(engine.Usb(), nullptr);
    EXPECT_EQ(engine.Usb()->DeviceName(), "Ezusb-9");
    // One message is from the failed attempt and one from the successful selection, which counts
    // from one: Ezusb-9 is announced as №10.
    EXPECT_EQ(ui.Messages.size(), 2);
    EXPECT_TRUE(ui.Messages[1].endsWith("№10!"));
    engine.SelectPort("IP");
    // The engine's adaptor goes first: the others share the driver's hook.
    others.clear();
}
