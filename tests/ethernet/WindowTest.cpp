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
#include "connection/ProfilesForm.h"
#include "connection/RemEdForm.h"
#include "connection/RemoteObjProp.h"
#include "connection/RemoteProfile.h"
#include "models/ethernet/EthSetForm.h"
#include "models/ethernet/TovrinEthernet.h"
#include "models/large/LargeSeriesPages.h"
#include "protocol/Crc16.h"
#include "protocol/Rc5Cipher.h"
#include "sim/UdpModuleSim.h"
#include "support/IpProfileFile.h"
#include "support/Typing.h"
#include "support/Wait.h"

#include <QPlainTextEdit>
#include <QAction>
#include <QComboBox>
#include <QStackedWidget>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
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
    QStringList Questions;
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        return false;
    }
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

// A UDP network, made current in the shown window: with no devices yet, or
// with the module numbered kNumber chosen; its remote access code is the one
// new devices get.  Gives the profile's path.
QString OpenUdpNetwork(UdpWindow& form, quint32 defaultRemoteCode, bool withModule = false)
{
    form.Main.Timer2.stop();
    TUdpSession* udp = TUdpSession::Of(&form.Main);
    udp->LocalPort = 0;
    udp->BindAddress = QHostAddress::LocalHost;
    TRemoteInfo head = NetworkProfile::BuiltInHeader();
    head.LinkKind = LinkUdp;
    head.Port = NetworkProfile::kUdpPort;
    head.RemoteAccessCode = defaultRemoteCode;
    QList<TRemoteDeviceRow> rows;
    if (withModule) {
        TRemoteDeviceRow module;
        module.NumberText = "00:08:DC:00:01:02";
        module.Name = "Модуль";
        module.TypeName = NetworkProfile::EthernetTypeName();
        module.TypeIndex = qint32(NetworkProfile::RemoteDeviceTypeNames().indexOf(module.TypeName));
        module.RemoteAccessCode = defaultRemoteCode;
        rows << module;
        head.ObjectNumber = kNumber;
    }
    const QString name = QStringLiteral("UDP-%1").arg(QRandomGenerator::global()->generate());
    const QString path = NetworkProfile::ProfilePath(form.PlacesDir, name);
    NetworkProfile::Write(path, NetworkProfile::Build(head, rows, true));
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

// The window's roads on a UDP network against the module numbered kNumber:
// settings of their own, the module on loopback, the network's profile
// removed at the end.
struct EthernetUdpWindow : ::testing::Test
{
    static constexpr quint32 kRemoteCode = 218046937;
    QTemporaryDir dir;
    TUdpModuleSim sim;
    QString profilePath;
    EthernetUdpWindow()
    {
        UseSettingsFile(dir.path() + "/settings.ini");
        RegisterEthernetPages();
        if (!sim.Start())
            ADD_FAILURE() << "the simulated module has no port";
        SetUpModule(sim, kRemoteCode, false);
    }
    ~EthernetUdpWindow() override
    {
        if (!profilePath.isEmpty())
            QFile::remove(profilePath);
        UseSettingsFile(QString());
    }
};

// The module answers the serial number read with three of its four bytes:
// the read goes on to its end, but the status line says it is incomplete and
// names the record, and writing that configuration asks first; the next
// whole read is complete.
TEST_F(EthernetUdpWindow, ASerialNumberAnsweredShortEndsTheReadIncompleteAndNamesIt)
{
    sim.ShortReads = {17};
    {
        UdpWindow form;
        form.resize(1000, 700);
        profilePath = OpenUdpNetwork(form, kRemoteCode, true);
        ASSERT_EQ(form.Main.RemoteInfo.ObjectNumber, kNumber);
        const auto read = [&] {
            sim.Received.clear();
            form.ActionLoadFromDevice->trigger();
            return WaitUntil(
                [&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() == 2; }, 10000);
        };
        ASSERT_TRUE(read());
        EXPECT_EQ(sim.Received, QStringList({"search", "7:0", "7:3", "7:2", "7:1", "2:17", "2:94", "2:93"}));
        const QString which = "«Серийный номер объектового» (тип 17, индекс 0)";
        EXPECT_TRUE(form.Main.ReadIncomplete);
        // The line names the record short; its hint and the log as the log does.
        EXPECT_EQ(form.StatusText->text(),
                  "Конфигурация прочитана из прибора не полностью. Неполные ответы прибора: "
                  "«Серийный номер объектового»[0].");
        EXPECT_TRUE(form.StatusText->toolTip().contains(which)) << form.StatusText->toolTip().toStdString();
        EXPECT_TRUE(form.Memo1->toPlainText().contains("Запись " + which + " получена не полностью: 3 байт из 4."))
            << form.Memo1->toPlainText().toStdString();
        EXPECT_EQ(form.Main.DeviceInfo.Serial(), 0u);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

        // Writing it asks first; No sends nothing.
        sim.Received.clear();
        form.ActionSaveToDevice->trigger();
        EXPECT_EQ(form.Questions,
                  QStringList{"Конфигурация прочитана из прибора не полностью.\nВсё равно записать её в прибор?"});
        Spin(200);
        EXPECT_TRUE(sim.Received.isEmpty()) << sim.Received.join(' ').toStdString();
        EXPECT_FALSE(form.Main.ResponseTimerActive());

        sim.ShortReads.clear();
        ASSERT_TRUE(read());
        ASSERT_TRUE(WaitUntil([&] { return form.StatusText->text() == "Конфигурация прочитана из прибора."; }))
            << form.StatusText->text().toStdString();
        EXPECT_FALSE(form.Main.ReadIncomplete);
        EXPECT_EQ(form.Main.DeviceInfo.Serial(), sim.Serial);
        EXPECT_TRUE(form.NamePanel->text().endsWith(QString("<%1>").arg(sim.Serial, 10, 10, QChar('0'))))
            << form.NamePanel->text().toStdString();
    }
}

// A panel's configuration imported with a UDP network chosen: "Записать в
// прибор" says at once that it is not the module's and cannot go over UDP,
// sends nothing and waits for nothing.
TEST_F(EthernetUdpWindow, APanelsConfigurationIsRefusedAtOnceOverUdp)
{
    RegisterLargeSeriesPages();
    {
        UdpWindow form;
        form.resize(1000, 700);
        profilePath = OpenUdpNetwork(form, kRemoteCode, true);
        ASSERT_EQ(form.Main.PortName, "UDP");
        form.Main.CreateDeviceItemClick(54);
        const QString file = dir.path() + "/panel.vkf";
        ASSERT_TRUE(form.ExportFile(file));
        form.ActionCloseCfgAction->trigger();
        form.AskOpenFile = [file] { return file; };
        form.ActionLoadFromFile->trigger();
        ASSERT_NE(form.Main.CurrentPage(), nullptr);
        ASSERT_EQ(form.Main.CurrentPage()->TypeCode, 54);
        ASSERT_TRUE(WaitUntil([&] { return form.ActionSaveToDevice->isEnabled(); }));

        sim.Received.clear();
        form.ActionSaveToDevice->trigger();
        const QString said = "Конфигурацию прибора «Tovrin Vyr 160» (ид 54) нельзя записать по UDP:\n"
                             "по UDP записывается только конфигурация модуля Ethernet-RS485 (ид 51).";
        EXPECT_EQ(form.Messages, QStringList({said}));
        EXPECT_FALSE(form.Main.ResponseTimerActive());
        EXPECT_EQ(form.Main.IdleFlag(), 1);
        EXPECT_FALSE(TUdpSession::Of(&form.Main)->Running());
        EXPECT_TRUE(form.StatusText->text().startsWith("Запись не выполнена")) << form.StatusText->text().toStdString();
        // Nothing went out, and no time-out comes to blame the module.
        form.Main.ResponseTimeout = 100;
        Spin(400);
        EXPECT_TRUE(sim.Received.isEmpty()) << sim.Received.join(' ').toStdString();
        EXPECT_EQ(form.Messages, QStringList({said}));
        EXPECT_EQ(form.Main.CurrentPage()->TypeCode, 54);
    }
}

// On a UDP network the mode selector takes typed text, but the text never
// becomes a mode nor switches to one (a mode's name typed included): on Enter
// or on leaving the field it shows the mode in force again.  The list still
// chooses: a key down is the next mode.
TEST_F(EthernetUdpWindow, TextTypedIntoTheModeSelectorNeverBecomesAMode)
{
    {
        UdpWindow form;
        profilePath = OpenUdpNetwork(form, kRemoteCode);
        {
            // The network list takes the new profile in; the user picks it.
            TProfilesForm refill(&form, *form.NetworkBar->ConnectForm());
        }
        ASSERT_TRUE(ChooseProfile(form, QFileInfo(profilePath).completeBaseName()));
        QComboBox* modes = form.SelectCombo;
        ASSERT_TRUE(modes->isEditable());
        QLineEdit* field = modes->lineEdit();
        ASSERT_NE(field, nullptr);
        // The field loses the focus as it does on screen.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        const auto type = [&](const QString& text, Qt::Key end) {
            field->setFocus();
            TypeChars(field, text);
            EXPECT_EQ(field->text(), text);
            QTest::keyClick(field, end);
            if (end == Qt::Key_Tab)
                EXPECT_FALSE(field->hasFocus());
        };
        struct Case
        {
            QString text;
            Qt::Key end;
        };
        for (const Case& c : {Case{"abc", Qt::Key_Return}, Case{"abc", Qt::Key_Enter}, Case{"xyz", Qt::Key_Tab},
                              Case{"Обновление ПО\\Инициализация", Qt::Key_Return},
                              Case{"Состояние прибора", Qt::Key_Tab}}) {
            SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(int(c.end)));
            type(c.text, c.end);
            EXPECT_EQ(modes->count(), 3);
            EXPECT_EQ(modes->currentIndex(), 0);
            EXPECT_EQ(field->text(), "Конфигурация");
            EXPECT_EQ(form.PageControl1->currentWidget(), form.ConfTabSheet);
        }
        // Chosen from the list, a mode is taken, and typing leaves it so.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Down);
        EXPECT_EQ(modes->currentIndex(), 1);
        EXPECT_EQ(form.PageControl1->currentWidget(), form.UpdTabSheet);
        type("Конфигурация", Qt::Key_Return);
        EXPECT_EQ(modes->count(), 3);
        EXPECT_EQ(modes->currentIndex(), 1);
        EXPECT_EQ(field->text(), "Обновление ПО\\Инициализация");
        EXPECT_EQ(form.PageControl1->currentWidget(), form.UpdTabSheet);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
    }
}
