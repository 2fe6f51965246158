// The real main window, headless, with a UDP profile pointed at the simulated
// module on loopback: the device list's search finding the module, a read,
// the settings editor changing the receiver's address, and the module
// holding it.

#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "app/window/NetworkBar.h"
#include "app/window/UdpSession.h"
#include "connection/ConnectForm.h"
#include "connection/EchoListForm.h"
#include "connection/RemEdForm.h"
#include "connection/RemoteObjProp.h"
#include "connection/RemoteProfile.h"
#include "models/ethernet/EthSetForm.h"
#include "models/ethernet/TovrinEthernet.h"
#include "protocol/Crc16.h"
#include "protocol/Rc5Cipher.h"
#include "sim/UdpModuleSim.h"
#include "support/Wait.h"

#include <QPlainTextEdit>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
struct UdpWindow : TMainForm
{
    QStringList Messages;
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString&) override { return false; }
    std::optional<QString> AskAccessCode() override { return QString("1"); }
};

QTreeWidgetItem* TopNode(QTreeWidget* tree, const QString& text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

// Answers the modal dialogs of the device list as a user does: the search
// ("Найти и добавить"), "Стоп" once the module is listed, "Добавить", then the
// new row clicked and "ОК".
struct DeviceListUser
{
    QString Found;  // the row the search window listed
    // When set: the found device's "Код удаленного доступа" is typed anew in
    // its properties ("Изменить") before the list is confirmed.
    std::optional<QString> RemoteCode;
    bool Added = false;
    QTimer Timer;
    QStringList Questions;
    bool searching_ = false;
    bool done_ = false;

    DeviceListUser()
    {
        Timer.setInterval(30);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Act(); });
        Timer.start();
    }

    // Clicks from the dialogs' own loops, so that this timer keeps ticking in
    // whatever they open.
    static void ClickLater(QPushButton* button)
    {
        QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    }

    void Act()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Questions << box->text();
            box->done(QMessageBox::Yes);  // "Вы подтверждаете добавление?"
            return;
        }
        if (auto* echo = qobject_cast<TEchoListForm*>(modal)) {
            if (echo->ListView->topLevelItemCount() == 0 || Added)
                return;
            Found = echo->ListView->topLevelItem(0)->text(0);
            QTest::mouseClick(echo->Button3, Qt::LeftButton);
            ClickLater(echo->Button1);
            Added = true;
            return;
        }
        if (auto* properties = qobject_cast<TRemoteObjProp*>(modal)) {
            if (edited_ || !RemoteCode)
                return;
            properties->CifrEdit->setFocus();
            properties->CifrEdit->selectAll();
            QTest::keyClick(properties->CifrEdit, Qt::Key_Backspace);
            QTest::keyClicks(properties->CifrEdit, *RemoteCode);
            edited_ = true;
            ClickLater(properties->Button1);
            return;
        }
        auto* list = qobject_cast<TRemEdForm*>(modal);
        if (!list)
            return;
        if (!Added) {
            // The search window runs modally inside the action.
            if (!searching_)
                QTimer::singleShot(0, list->ActionAddToCur, &QAction::trigger);
            searching_ = true;
            return;
        }
        if (list->DevList->topLevelItemCount() != 1 || done_)
            return;
        QTreeWidgetItem* row = list->DevList->topLevelItem(0);
        QTest::mouseClick(list->DevList->viewport(), Qt::LeftButton, {},
                          list->DevList->visualItemRect(row).center());
        if (RemoteCode && !edited_) {
            // The properties run modally inside the action.
            QTimer::singleShot(0, list->ActionEditDevice, &QAction::trigger);
            return;
        }
        ClickLater(list->Button1);
        done_ = true;
    }
    bool edited_ = false;
};

constexpr qint32 kNumber = 0x000102;

// The module numbered kNumber with the factory's records, answering with the
// remote code given; the settings point the search at it.
void SetUpModule(TUdpModuleSim& sim, quint32 remoteCode, bool crc)
{
    sim.Crc = crc;
    sim.Hardware = TUdpModuleSim::AddressOf(0x00, 0x08, 0xDC, kNumber);
    sim.Key = remoteCode;
    sim.System = QByteArray::fromHex("0100010014000101");
    sim.Network = QByteArray::fromHex("C0A8010AC0A80101FFFFFF00C0A80101983A983AA500");
    auto settings = OpenSettings();
    settings->setValue("Config/UdpPort", sim.Port());
    settings->setValue("Config/UdpBroadcast", "127.0.0.1");
    settings->sync();
}

// A UDP network with no devices yet, made current in the shown window; its
// remote access code is the one new devices get.  Gives the profile's path.
QString OpenUdpNetwork(UdpWindow& form, quint32 defaultRemoteCode)
{
    form.Main.Timer2.stop();
    TUdpSession* udp = TUdpSession::Of(&form.Main);
    udp->LocalPort = 0;
    udp->BindAddress = QHostAddress::LocalHost;
    TRemoteInfo head = NetworkProfile::BuiltInHeader();
    head.LinkKind = LinkUdp;
    head.Port = NetworkProfile::kUdpPort;
    head.RemoteAccessCode = defaultRemoteCode;
    const QString name = QStringLiteral("UDP-%1").arg(QRandomGenerator::global()->generate());
    const QString path = NetworkProfile::ProfilePath(form.PlacesDir, name);
    NetworkProfile::Write(path, NetworkProfile::Build(head, {}, true));
    form.show();
    form.NetworkBar->ConnectForm()->SetPlaceFile(name);
    return path;
}

// The settings editor: the receiver's address 192.168.1.1 typed over with
// 10.9.8.7; true once OK may apply it.
bool TypeReceiverAddress(UdpWindow& form)
{
    form.TreeView1()->setCurrentItem(TopNode(form.TreeView1(), "Системные настройки"));
    auto* editor = qobject_cast<TEthSetForm*>(form.ShownEditor());
    if (!editor || editor->RecIPEdit->text() != "192.168.1.1")
        return false;
    editor->RecIPEdit->setFocus();
    editor->RecIPEdit->selectAll();
    QTest::keyClick(editor->RecIPEdit, Qt::Key_Backspace);
    QTest::keyClicks(editor->RecIPEdit, "10.9.8.7");
    return editor->Modified && WaitUntil([&] { return form.ActionOK->isEnabled(); });
}
}  // namespace

// The module answers in its own layout: a search answer of 48 bytes, and
// responses once without and once with a CRC after their data.
TEST(EthernetWindow, FindTheModuleReadItChangeTheReceiverAddressAndWriteIt)
{
    constexpr quint32 kRemoteCode = 218046937;
    QTemporaryDir dir;
    UseSettingsFile(dir.path() + "/settings.ini");
    RegisterEthernetPages();
    for (const bool crc : {false, true}) {
        SCOPED_TRACE(crc);
        TUdpModuleSim sim;
        ASSERT_TRUE(sim.Start());
        SetUpModule(sim, kRemoteCode, crc);
        QString profilePath;
        {
            UdpWindow form;
            profilePath = OpenUdpNetwork(form, kRemoteCode);
            ASSERT_EQ(form.Main.PortName, "UDP");
            ASSERT_EQ(form.Main.PortState, TLinkState::Open);
            // The port indicator says the module link is up.
            EXPECT_EQ(form.ComStatePanel->text(), "UDP");

            // The device list's search finds the module by its hardware address.
            {
                DeviceListUser user;
                form.NetworkBar->ActionChangeDev->trigger();
                EXPECT_EQ(user.Found, "00:08:DC:00:01:02");
                EXPECT_EQ(user.Questions.size(), 1);
            }
            EXPECT_EQ(form.Main.RemoteInfo.ObjectNumber, kNumber);
            EXPECT_EQ(form.Main.RemoteInfo.RemoteAccessCode, kRemoteCode);
            EXPECT_EQ(sim.Received.first(), "search");

            sim.Received.clear();
            form.ActionLoadFromDevice->trigger();
            ASSERT_TRUE(WaitUntil(
                [&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() == 2; }, 10000));
            ASSERT_NE(qobject_cast<TTovrinEthernet*>(form.Main.CurrentPage()), nullptr);
            EXPECT_EQ(sim.Received, QStringList({"search", "7:0", "7:3", "7:2", "7:1", "2:17", "2:94", "2:93"}));
            EXPECT_EQ(form.Main.DeviceInfo.Name(), sim.Name);
            EXPECT_EQ(form.Main.DeviceInfo.Serial(), sim.Serial);

            ASSERT_TRUE(TypeReceiverAddress(form));
            sim.Received.clear();
            form.ActionOK->trigger();
            ASSERT_TRUE(WaitUntil([&] { return sim.Received.size() == 4 && form.Main.IdleFlag() == 1; }, 10000));
            EXPECT_EQ(sim.Received, QStringList({"search", "1:94", "search", "1:93"}));
            EXPECT_EQ(sim.Network.mid(4, 4), QByteArray::fromHex("0A090807"));
            EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
            EXPECT_FALSE(form.Main.ChangesUnsaved);
            // The status line says what the write did, once the module confirmed it.
            ASSERT_TRUE(WaitUntil([&] { return form.StatusText->text() == "Изменение записано в прибор."; }))
                << form.StatusText->text().toStdString();

            // "Записать в прибор": the module's confirmations are the success shown.
            sim.Received.clear();
            form.ActionSaveToDevice->trigger();
            ASSERT_TRUE(WaitUntil([&] { return sim.Received.size() == 4 && form.Main.IdleFlag() == 1; }, 10000));
            Spin(50);
            EXPECT_EQ(form.StatusText->text(), "Конфигурация записана в прибор.");
            EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

            // A change the module does not confirm is not written, and the
            // status line says so; so does one stopped midway.
            if (!crc) {
                sim.ConfirmWrites = false;
                form.Main.ResponseTimeout = 300;
                for (const bool stop : {false, true}) {
                    SCOPED_TRACE(stop ? "Стоп" : "no answer");
                    form.Messages.clear();
                    auto* editor = qobject_cast<TEthSetForm*>(form.ShownEditor());
                    ASSERT_NE(editor, nullptr);
                    editor->RecIPEdit->setFocus();
                    editor->RecIPEdit->selectAll();
                    QTest::keyClick(editor->RecIPEdit, Qt::Key_Backspace);
                    QTest::keyClicks(editor->RecIPEdit, stop ? "10.3.3.3" : "10.2.2.2");
                    ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
                    sim.Received.clear();
                    form.ActionOK->trigger();
                    EXPECT_EQ(form.StatusText->text(), "Запись изменения в прибор...");
                    if (stop) {
                        ASSERT_TRUE(WaitUntil([&] { return sim.Received.contains("1:94"); }));
                        form.ActionStop->trigger();
                    }
                    // The status line says it short; the log adds that the
                    // change stays in the configuration.
                    const QString said = stop ? "Изменение не записано в прибор. Запись остановлена."
                                              : "Изменение не записано в прибор. Нет ответа от прибора.";
                    ASSERT_TRUE(WaitUntil([&] { return form.StatusText->text() == said; }, 5000))
                        << form.StatusText->text().toStdString();
                    EXPECT_TRUE(WaitUntil([&] {
                        return form.Memo1->toPlainText().contains(said + " Оно осталось в конфигурации.");
                    }));
                    EXPECT_EQ(form.Messages, stop ? QStringList()
                                                   : QStringList({"Нет ответа от прибора. Сеанс связи будет завершен!"}));
                    EXPECT_TRUE(form.Main.ChangesUnsaved);
                    EXPECT_EQ(form.Main.IdleFlag(), 1);
                }
                sim.ConfirmWrites = true;
            }
        }
        QFile::remove(profilePath);
    }
    UseSettingsFile(QString());
}

// A module whose remote access code is 0: the requests go in the clear, its
// responses come enciphered under the key 0 (its word0 and the code 0 derive
// it), and the module is found, identified, read and written all the same.
TEST(EthernetWindow, AModuleWithRemoteCodeZeroIsFoundReadAndWritten)
{
    QTemporaryDir dir;
    UseSettingsFile(dir.path() + "/settings.ini");
    RegisterEthernetPages();
    TUdpModuleSim sim;
    ASSERT_TRUE(sim.Start());
    SetUpModule(sim, 0, true);
    QString profilePath;
    {
        UdpWindow form;
        // The network gives new devices its own remote code; the module's
        // code is emptied in its properties (an empty field is 0).
        profilePath = OpenUdpNetwork(form, 218046937);
        ASSERT_EQ(form.Main.PortState, TLinkState::Open);
        {
            DeviceListUser user;
            user.RemoteCode = QString();
            form.NetworkBar->ActionChangeDev->trigger();
            EXPECT_EQ(user.Found, "00:08:DC:00:01:02");
            EXPECT_TRUE(user.edited_);
        }
        ASSERT_EQ(form.Main.RemoteInfo.ObjectNumber, kNumber);
        ASSERT_EQ(form.Main.RemoteInfo.RemoteAccessCode, 0);

        // The read: the search, identity items 0, 3, 2, 1 with the key word,
        // reads of 17, 94, 93 with a word0 of their own; nothing enciphered.
        sim.Received.clear();
        sim.Wire.clear();
        sim.Sent.clear();
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil(
            [&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() == 2; }, 10000));
        ASSERT_NE(qobject_cast<TTovrinEthernet*>(form.Main.CurrentPage()), nullptr);
        EXPECT_EQ(sim.Received, QStringList({"search", "7:0", "7:3", "7:2", "7:1", "2:17", "2:94", "2:93"}));
        ASSERT_EQ(sim.Wire.size(), 8);
        EXPECT_EQ(sim.Wire[0].toHex(), "000000000800000000005821" "00000000");
        EXPECT_EQ(sim.Wire[1].toHex(), "a5965a3c0c020000" "000700000000" "e266");
        EXPECT_EQ(sim.Wire[2].toHex(), "a5965a3c0c020000" "000703000000" "2f43");
        EXPECT_EQ(sim.Wire[3].toHex(), "a5965a3c0c020000" "000702000000" "945f");
        EXPECT_EQ(sim.Wire[4].toHex(), "a5965a3c0c020000" "000701000000" "597a");
        const char* const readBodies[] = {"0c020000" "000211000000", "0c020000" "00025e000000",
                                          "0c020000" "00025d000000"};
        for (int i = 0; i < 3; ++i) {
            const QByteArray& read = sim.Wire[5 + i];
            ASSERT_EQ(read.size(), 16);
            EXPECT_EQ(read.mid(4, 10).toHex(), readBodies[i]);
            // Its CRC, low byte first, covers the word0 it chose.
            const quint16 crc = CRC16(read.left(14));
            EXPECT_EQ(quint8(read[14]), crc & 0xFF);
            EXPECT_EQ(quint8(read[15]), crc >> 8);
        }
        // Every answer came enciphered from byte 8 under the key 0.
        ASSERT_EQ(sim.Sent.size(), 8);
        for (QByteArray answer : sim.Sent.mid(1)) {
            const QByteArray sent = answer;
            Rc5Cipher(0).Decrypt(reinterpret_cast<quint8*>(answer.data()) + 8, quint8((answer.size() - 8) / 8));
            EXPECT_NE(sent.mid(8), answer.mid(8));
            EXPECT_EQ(quint8(answer[5]), 3);
        }
        QByteArray typeAnswer = sim.Sent[1];
        Rc5Cipher(0).Decrypt(reinterpret_cast<quint8*>(typeAnswer.data()) + 8, 1);
        EXPECT_EQ(typeAnswer.mid(8, 6).toHex(), "040700003300");  // L 4, identity item 0: type 51
        EXPECT_EQ(form.Main.DeviceInfo.TypeCode(), 51);
        EXPECT_EQ(form.Main.DeviceInfo.Name(), sim.Name);
        EXPECT_EQ(form.Main.DeviceInfo.Serial(), sim.Serial);
        EXPECT_EQ(form.Main.DeviceInfo.SoftwareVersion(), sim.SoftwareVersion);

        // The receiver's address changed in the editor: both records written,
        // word0 0 and in the clear.
        ASSERT_TRUE(TypeReceiverAddress(form));
        sim.Received.clear();
        sim.Wire.clear();
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return sim.Received.size() == 4 && form.Main.IdleFlag() == 1; }, 10000));
        EXPECT_EQ(sim.Received, QStringList({"search", "1:94", "search", "1:93"}));
        ASSERT_EQ(sim.Wire.size(), 4);
        EXPECT_EQ(sim.Wire[1].toHex(), "0000000014020000" "00015e00" "0100010014000101" "0000" "e9de");
        EXPECT_EQ(sim.Wire[3].toHex(), "0000000020020000" "00015d00"
                                       "c0a8010a0a090807ffffff00c0a80101983a983aa500" "39cb" "00000000");
        EXPECT_EQ(sim.Network.mid(4, 4), QByteArray::fromHex("0A090807"));
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
        EXPECT_FALSE(form.Main.ChangesUnsaved);
    }
    QFile::remove(profilePath);
    UseSettingsFile(QString());
}
