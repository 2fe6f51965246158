/*
 * Runs the engine and the network bar against real profile files, chooses networks and devices
 * through the bar, and checks what reaches the engine, the widgets and the disk. Choosing a
 * network loads its profile and sets up the link; choosing a device copies its row into RemoteInfo
 * and records its number in a profile that was read without error. The settings file and the
 * places folder outlive a Start, so a second Start in the same test plays a restart. Profiles are
 * written before the Start that is to list them.
 */
#include "ConnectionFixture.h"

#include "app/engine/SessionEngine.h"
#include "app/window/NetworkBar.h"
#include "link/FrameLink.h"
#include "link/IOUnit.h"
#include "link/SerialPortList.h"
#include "protocol/Bytes.h"
#include "connection/ConnectForm.h"
#include "connection/EchoListForm.h"
#include "connection/RemEdForm.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using namespace NetworkProfile;

namespace {
// Stands in for the USB adaptor and keeps the frames sent to it in order.
struct MemoryLink : TFrameLink
{
    QList<QByteArray> Sent;
    void Send(const QByteArray& frame) override { Sent << frame; }
};

// One start of the program: an engine and the network bar on the shared
// settings file and places folder.
struct Start
{
    // Declared before the bar because the bar is built on a reference to it.
    TSessionEngine engine;
    std::unique_ptr<TNetworkBar> bar;
    QList<bool> selectorStyles;
    // The style hook goes in after the bar is constructed and before the selected object is shown,
    // so selectorStyles holds the calls made from that point on.
    explicit Start(const QString& places)
    {
        engine.Timer2.stop();
        bar = std::make_unique<TNetworkBar>(engine, places);
        bar->SetModeSelectorSimple = [this](bool simple) { selectorStyles << simple; };
        bar->ShowSelectedObject();
    }
    // Members are destroyed in reverse order, so selectorStyles would go before the bar. Resetting
    // the bar first keeps the list alive for as long as the bar can call the hook.
    ~Start() { bar.reset(); }
    // Sets the index and then calls the click handler directly. For a name that is not listed
    // findText returns -1, which clears the selection.
    void ChooseNetwork(const QString& name)
    {
        bar->ConnectionList->setCurrentIndex(bar->ConnectionList->findText(name));
        bar->ConnectionListClick();
    }
    void ChooseDevice(const QString& name)
    {
        bar->DevicesList->setCurrentIndex(bar->DevicesList->findText(name));
        bar->DevicesListClick();
    }
    // isHidden reads the widget's own flag, so it gives an answer although the bar is never shown
    // on screen.
    bool DeviceChooserShown() const { return !bar->DevicesList->isHidden(); }
};

// A pseudo-terminal whose slave side the engine opens as a serial port.
struct Pty
{
    // -1 marks a descriptor that was never opened, and the destructor skips it.
    int master = -1;
    int slave = -1;
    QString path;
    Pty()
    {
        // openpty fills in the name of the slave device. On failure the path stays empty, which
        // the test asserts against. The object must outlive each Start that opens the path,
        // because closing the master ends the terminal.
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
};

using NetworkBar = ConnectionFixture;
}  // namespace

TEST_F(NetworkBar, FirstStartCreatesTheBuiltInProfile)
{
    Start start(places);
    EXPECT_EQ(HexLine(ReadBytes(PathOf("Прямое COM подключение"))),
              "00 00 56 43 46 47 4F 42 FF FF FF FF 00 00 00 00 BB D8 00 00 0B 01 01 00 D9 21 FF 0C 00 00 00 00 "
              "00 00 00 00 01 00 00 00 FF 0F 00 00 ");
    EXPECT_EQ(start.bar->ConnectionList->count(), 1);
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_TRUE(start.bar->Panel8->isHidden());
    // The ampersand is Qt's mnemonic marker and is removed so that its position does not matter.
    EXPECT_EQ(start.bar->ActionSelectProfile->text().remove('&'), "Редактировать список сетей");
    EXPECT_EQ(start.bar->ActionChangeDev->text().remove('&'), "Редактировать список приборов");
}

TEST_F(NetworkBar, ProfileDeviceAndLinkSurviveARestart)
{
    // The head names object 5 as current, so "Пять" is selected first. The row values after the
    // name are access code, type index, description and remote access code.
    WriteProfile("Сеть", Header(LinkUsb, 0, 5),
                 {Row("5", "Пять", 55, 1, "", 555), Row("17", "Семнадцать", 1717, 2, "Склад", 171717),
                  Row("30", "Тридцать")});
    {
        // The block destroys the first start before the file is read, so the second start gets its
        // state from disk alone.
        Start first(places);
        first.ChooseNetwork("Сеть");
        EXPECT_EQ(first.engine.PortName, "USB");
        EXPECT_TRUE(first.DeviceChooserShown());
        EXPECT_EQ(first.bar->DevicesList->currentText(), "Пять");
        first.ChooseDevice("Семнадцать");
        EXPECT_EQ(first.engine.RemoteInfo.ObjectNumber, 17);
        EXPECT_EQ(first.engine.RemoteInfo.AccessCode, 1717u);
        EXPECT_EQ(first.engine.RemoteInfo.RemoteAccessCode, 171717u);
        EXPECT_EQ(first.engine.RemoteInfo.Name, "Семнадцать");
        EXPECT_EQ(first.engine.RemoteInfo.Description, "Склад");
        EXPECT_EQ(first.bar->Label4->text(), "17");
        EXPECT_EQ(first.bar->Label6->text(), "12");
    }
    // The profile remembers the device; its network defaults are kept.
    const QByteArray bytes = ReadBytes(PathOf("Сеть"));
    // Head numbers are little-endian: object number at 28, network access codes at 20 and 24.
    // Choosing device 17 changes the first from 5 to 17, while its own codes 1717 and 171717 must
    // not replace 111 and 222.
    EXPECT_EQ(GetLe32(UBytes(bytes) + 28), 17u);
    EXPECT_EQ(GetLe32(UBytes(bytes) + 20), 111u);
    EXPECT_EQ(GetLe32(UBytes(bytes) + 24), 222u);
    // The rewrite keeps all three records: 44 + 3 * 206 = 662 bytes.
    EXPECT_EQ(bytes.size(), 44 + 3 * 206);

    Start again(places);
    EXPECT_EQ(again.bar->ConnectionList->currentText(), "Сеть");
    EXPECT_EQ(again.bar->ConnectForm()->PlaceFile, "Сеть");
    EXPECT_EQ(again.engine.PortName, "USB");
    EXPECT_TRUE(again.DeviceChooserShown());
    EXPECT_EQ(again.bar->DevicesList->currentText(), "Семнадцать");
    EXPECT_EQ(again.bar->DevicesList->currentData().toInt(), 17);
    EXPECT_EQ(again.engine.RemoteInfo.ObjectNumber, 17);
    EXPECT_EQ(again.engine.RemoteInfo.AccessCode, 1717u);
    EXPECT_EQ(again.bar->Label4->text(), "17");
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(NetworkBar, AComProfileOpensItsPortAgainAfterARestart)
{
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    {
        // The settings object closes with its block, so the port entry is stored before a Start
        // reads it. Port 7 in the profile becomes the name "COM7", which this entry maps to the
        // terminal's path.
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM7", pty.path);
    }
    WriteProfile("Пульт", Header(LinkCom, 7), {});
    {
        Start first(places);
        first.ChooseNetwork("Пульт");
        EXPECT_EQ(first.engine.PortName, "COM7");
        EXPECT_EQ(first.engine.PortState, TLinkState::Open);
        // An assert rather than an expect, since the next line dereferences the pointer.
        ASSERT_NE(first.engine.IOUnit, nullptr);
        EXPECT_EQ(first.engine.IOUnit->DevicePath(), pty.path);
        EXPECT_FALSE(first.engine.AutoPort);
        EXPECT_FALSE(first.DeviceChooserShown());
    }
    // Nothing is chosen here: the network comes from the stored setting, and the port opens during
    // start-up. The first start is gone by now and no longer holds the port.
    Start again(places);
    EXPECT_EQ(again.bar->ConnectionList->currentText(), "Пульт");
    EXPECT_EQ(again.engine.PortName, "COM7");
    EXPECT_EQ(again.engine.PortState, TLinkState::Open);
    ASSERT_NE(again.engine.IOUnit, nullptr);
    EXPECT_TRUE(again.engine.IOUnit->IsOpen());
    EXPECT_EQ(again.engine.IOUnit->DevicePath(), pty.path);
}

TEST_F(NetworkBar, LinkKindsAdaptTheWindow)
{
    WriteProfile("Авто", Header(LinkCom, 0), {});
    WriteProfile("Модули", Header(LinkUdp, 41973), {});
    WriteProfile("Приемник", Header(LinkIp, 1086), {});
    Start start(places);
    int receiverOpens = 0;
    // Must be set before a receiver network is chosen, because the engine calls it during that
    // choice.
    start.engine.OpenReceiverChannel = [&] { ++receiverOpens; };

    start.ChooseNetwork("Авто");
    // Port 0 on a COM link means automatic choice, giving "AUTO" instead of "COM0".
    EXPECT_EQ(start.engine.PortName, "AUTO");
    EXPECT_TRUE(start.engine.AutoPort);
    EXPECT_FALSE(start.DeviceChooserShown());
    // isVisibleTo asks whether the widget would show if the bar did, so hidden parents above the
    // bar do not affect the result.
    EXPECT_FALSE(start.bar->Label2->isVisibleTo(start.bar.get()));
    EXPECT_FALSE(start.bar->SpeedButton2->isVisibleTo(start.bar.get()));
    EXPECT_EQ(start.selectorStyles.last(), false);

    start.ChooseNetwork("Модули");
    EXPECT_EQ(start.engine.PortName, "UDP");
    EXPECT_EQ(start.bar->ConnectForm()->UdpPort, 41973);
    EXPECT_TRUE(start.DeviceChooserShown());
    EXPECT_EQ(start.selectorStyles.last(), true);
    // The timeout follows the link kind: 5000 for UDP, 10000 for IP. The return to 5000 on the COM
    // profile below shows that the longer value does not stick.
    EXPECT_EQ(start.engine.ResponseTimeout, 5000);
    EXPECT_EQ(receiverOpens, 0);

    start.ChooseNetwork("Приемник");
    EXPECT_EQ(start.engine.PortName, "IP");
    EXPECT_EQ(start.engine.ResponseTimeout, 10000);
    EXPECT_EQ(receiverOpens, 1);
    EXPECT_EQ(start.selectorStyles.last(), false);

    start.ChooseNetwork(BuiltInName());
    EXPECT_EQ(start.engine.PortName, "COM1");
    EXPECT_FALSE(start.engine.AutoPort);
    EXPECT_EQ(start.engine.ResponseTimeout, 5000);
    // This is the entry the next start uses to select its network.
    EXPECT_EQ(OpenSettings()->value("Config/PlaceFile").toString(), BuiltInName());
}

TEST_F(NetworkBar, ChoosingADeviceInAnUnreadableProfileWritesNothing)
{
    // The seven extra bytes are too few for a 206-byte record, so reading fails after both whole
    // devices have been taken in.
    QByteArray bytes = Build(Header(LinkUsb, 0, 5), {Row("5", "Пять"), Row("17", "Семнадцать", 1717)}, false);
    bytes.append("garbage");
    WriteBytes(PathOf("Битая"), bytes);
    Start start(places);
    start.ChooseNetwork("Битая");
    EXPECT_EQ(Messages, QStringList{"Не удалось прочитать файл:" + PathOf("Битая") + "!"});
    start.ChooseDevice("Семнадцать");
    // The choice still reaches the engine, but the file keeps its bytes; a rewrite would lose the
    // tail that could not be read.
    EXPECT_EQ(start.engine.RemoteInfo.ObjectNumber, 17);
    EXPECT_EQ(start.engine.RemoteInfo.AccessCode, 1717u);
    EXPECT_EQ(ReadBytes(PathOf("Битая")), bytes);
}

TEST_F(NetworkBar, TypedObjectNumbersTakeOnlyNonZeroNumbers)
{
    WriteProfile("Сеть", Header(LinkUsb, 0, 5), {Row("5", "Пять")});
    Start start(places);
    start.ChooseNetwork("Сеть");
    start.bar->DevicesList->setEditText("123");
    start.bar->DevicesListExit();
    EXPECT_EQ(start.engine.RemoteInfo.ObjectNumber, 123);
    // Rejected input leaves the earlier 123 in place. "0" parses as a number and is refused all
    // the same.
    for (const char* text : {"0", "abc", ""}) {
        start.bar->DevicesList->setEditText(text);
        start.bar->DevicesListExit();
        EXPECT_EQ(start.engine.RemoteInfo.ObjectNumber, 123) << text;
    }
}

TEST_F(NetworkBar, DeviceListDialogSearchesThroughTheAdaptorAndStoresTheChoice)
{
    WriteProfile("Сеть", Header(LinkUsb, 0, 5), {Row("5", "Пять", 55)});
    Start start(places);
    start.ChooseNetwork("Сеть");
    MemoryLink link;
    start.engine.UsbLink = &link;

    bool echoRouted = false;
    // Runs in place of each modal dialog. It is entered twice, nested: ActionAddToCurExecute on
    // the device list opens the search window, which comes back here and takes the first branch.
    OnExec = [&](QDialog& d) {
        if (auto* echo = qobject_cast<TEchoListForm*>(&d)) {
            echo->StartSearch();
            // A first byte of 0x10 passes the engine's filter, so device 12 reaches the search
            // window and is marked, being unregistered.
            const quint8 announcement[4] = {0x10, 0, 0, 0};
            start.engine.OnEchoFrame(announcement, 12, 4);
            echo->Button3Click();
            echo->Button1Click();
            return echo->result();
        }
        auto* form = qobject_cast<TRemEdForm*>(&d);
        // Sampled while the dialog is open, because the route to the search window is removed once
        // the action returns.
        echoRouted = bool(start.engine.OnEcho);
        form->ActionAddToCurExecute();
        // Row 12 exists only after the search has added it, so the selection has to follow.
        form->SelectNumber(12);
        form->Button1Click();
        return form->result();
    };
    start.bar->ActionChangeDevExecute();
    EXPECT_TRUE(echoRouted);
    EXPECT_FALSE(start.engine.OnEcho);
    ASSERT_EQ(link.Sent.size(), 1);
    EXPECT_TRUE(HexLine(link.Sent[0]).startsWith("A5 A5 00 00 00 40 FF 0F 53 04 18 00 00 00 "));
    EXPECT_EQ(start.engine.RemoteInfo.ObjectNumber, 12);
    EXPECT_EQ(start.engine.RemoteInfo.Name, "Прибор 12");
    EXPECT_EQ(start.engine.RemoteInfo.AccessCode, 111u);  // the network's default code
    EXPECT_EQ(start.bar->DevicesList->count(), 2);
    EXPECT_EQ(start.bar->DevicesList->currentText(), "Прибор 12");
    EXPECT_EQ(start.bar->Label4->text(), "12");
    const QByteArray bytes = ReadBytes(PathOf("Сеть"));
    EXPECT_EQ(bytes.size(), 44 + 2 * 206);
    EXPECT_EQ(GetLe32(UBytes(bytes) + 28), 12u);
    EXPECT_EQ(GetLe32(UBytes(bytes) + 20), 111u);

    // Cancel leaves the selected object and the file as they were.
    OnExec = [](QDialog& d) {
        auto* form = qobject_cast<TRemEdForm*>(&d);
        // Emptying the list before cancelling makes a wrongful store visible: the file would
        // shrink or the object number would change.
        form->DevList->clear();
        return int(QDialog::Rejected);
    };
    start.bar->ActionChangeDevExecute();
    EXPECT_EQ(start.engine.RemoteInfo.ObjectNumber, 12);
    EXPECT_EQ(start.engine.RemoteInfo.AccessCode, 111u);
    EXPECT_EQ(ReadBytes(PathOf("Сеть")), bytes);
    EXPECT_EQ(start.bar->DevicesList->count(), 2);
}
