/*
 * Exercises the network profile list and the profile properties dialog against profile files on
 * disk. A test writes profiles, builds the list form over a lazily created connection form, drives
 * selections and actions, and checks the outcome in the file contents, the network combo box, the
 * engine and the settings. Dialogs opened by an action are answered in code through the fixture's
 * OnExec hook, so the answer has to be installed before the action runs. Messages and questions
 * are collected in lists and compared word for word.
 */
#include "ConnectionFixture.h"

#include "app/engine/SessionEngine.h"
#include "link/SerialPortList.h"
#include "protocol/Bytes.h"
#include "connection/ConnectForm.h"
#include "connection/ProfPropForm.h"
#include "connection/ProfilesForm.h"
#include "connection/RemEdForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace NetworkProfile;

namespace {
struct Profiles : ConnectionFixture
{
    TSessionEngine engine;
    QComboBox devices;
    QComboBox networks;
    // Declared after the engine and both combo boxes, so it is destroyed before them: members go
    // in reverse order, and the form was built on those three.
    std::unique_ptr<TConnectForm> connection;

    // Stopped at once, so the timer cannot fire while a later test step runs the event loop.
    Profiles() { engine.Timer2.stop(); }
    // Builds the form on the first call and returns the same one afterwards. The moment of that
    // first call matters: building it creates the built-in profile in an empty folder, so tests
    // that need other profiles present write them first.
    TConnectForm& Connection()
    {
        if (!connection)
            connection = std::make_unique<TConnectForm>(nullptr, engine, &devices, &networks, places);
        return *connection;
    }
    // Flattens each row to number, name and device count: "1|Альфа|3" is the profile Альфа,
    // numbered 1, with three devices.
    static QStringList Listed(const TProfilesForm& form)
    {
        QStringList rows;
        for (int i = 0; i < form.PlacesList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = form.PlacesList->topLevelItem(i);
            rows << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
        }
        return rows;
    }
    QStringList Chooser() const
    {
        QStringList names;
        for (int i = 0; i < networks.count(); ++i)
            names << networks.itemText(i);
        return names;
    }
    // Answers the properties dialog: fills it and presses OK.
    void AnswerProperties(std::function<void(TProfPropForm&)> fill)
    {
        // `fill` is captured by value because the hook outlives this call. It stays installed
        // until another hook is assigned, so a second action would get the same answer.
        OnExec = [this, fill](QDialog& d) {
            auto* dialog = qobject_cast<TProfPropForm*>(&d);
            if (!dialog)
                return int(QDialog::Rejected);
            dialogTitle = dialog->windowTitle();
            // Taken before `fill` runs, so tests see what the dialog proposed and not what they
            // entered. Tests rely on the order: 0 name, 1 address, 2 identifier, 3 entry point, 4
            // access code, 5 remote code, 6 connection kind, 7 port, 8 check box.
            fields = {dialog->NameEdit->text(),   dialog->AddrEdit->text(),  dialog->SYSIDEdit->text(),
                      dialog->RetrEdit->text(),   dialog->KodeEdit->text(),  dialog->RKodeEdit->text(),
                      QString::number(dialog->NetSelect->currentIndex()), dialog->COMListBox->currentText(),
                      dialog->CheckBox1->isChecked() ? "checked" : "clear"};
            fill(*dialog);
            dialog->Button1Click();
            return dialog->result();
        };
    }
    QString dialogTitle;
    QStringList fields;
};

// Delivers each character as the text of a key event with an unknown key code. That way Cyrillic
// letters also go through the widget's own key handling, which setText would bypass.
void Type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, c, Qt::NoModifier);
}
}  // namespace

TEST_F(Profiles, AnEmptyFolderGetsTheBuiltInProfile)
{
    // The connection setup creates it while it is built.
    Connection();
    EXPECT_EQ(HexLine(ReadBytes(PathOf("Прямое COM подключение"))),
              "00 00 56 43 46 47 4F 42 FF FF FF FF 00 00 00 00 BB D8 00 00 0B 01 01 00 D9 21 FF 0C 00 00 00 00 "
              "00 00 00 00 01 00 00 00 FF 0F 00 00 ");
    // The connection form already exists and Connection() will not build it again, so the list
    // form below has to restore the file itself.
    QFile::remove(PathOf("Прямое COM подключение"));

    TProfilesForm form(nullptr, Connection());
    // On the pass that creates the file the count column reads 1, although the 44 bytes written
    // hold the header alone; the next FillList reads the file and shows 0.
    EXPECT_EQ(Listed(form), QStringList{"1|Прямое COM подключение|1"});
    EXPECT_EQ(Chooser(), QStringList{"Прямое COM подключение"});
    EXPECT_EQ(ReadBytes(PathOf("Прямое COM подключение")).size(), 44);
    EXPECT_TRUE(form.FillError.isEmpty());
    // Once written, it lists with its real count.
    form.FillList();
    EXPECT_EQ(Listed(form), QStringList{"1|Прямое COM подключение|0"});
}

// The profile restored by this listing comes first, and the files found in the folder are numbered
// from 1 after it, which gives 1, 1, 2, 3. The copy whose name starts with the built-in name is an
// ordinary row, as the whole name is compared.
TEST_F(Profiles, ListShowsCountsAndRecognisesTheBuiltInProfileByItsExactName)
{
    WriteProfile("Альфа", Header(LinkUsb, 0), {Row("1", "a"), Row("2", "b"), Row("3", "c")});
    WriteBytes(PathOf("Бета"), Build(Header(LinkUsb, 0), {}, false).left(43));
    WriteBytes(PathOf("Прямое COM подключение (копия)"), Build(BuiltInHeader(), {}, false));
    WriteBytes(places + "/Гамма.RMT2", "x");  // another extension
    Connection();
    QFile::remove(PathOf(BuiltInName()));
    TProfilesForm form(nullptr, Connection());
    EXPECT_EQ(Listed(form), QStringList({"1|Прямое COM подключение|1", "1|Альфа|3", "2|Бета|???",
                                         "3|Прямое COM подключение (копия)|0"}));
    EXPECT_EQ(Chooser(), QStringList({"Прямое COM подключение", "Альфа", "Бета", "Прямое COM подключение (копия)"}));
    EXPECT_TRUE(QFileInfo::exists(PathOf("Прямое COM подключение")));
}

// One selection has to reach the connection form, the network combo box, the engine's port, the
// stored settings and the enabled state of the actions. The built-in profile lets its properties
// be edited but allows neither deletion nor a device list.
TEST_F(Profiles, ChoosingARowMakesItCurrentAndEnablesItsActions)
{
    WriteProfile("Альфа", Header(LinkUsb, 0), {});
    TProfilesForm form(nullptr, Connection());
    form.SelectByName("Альфа");
    EXPECT_EQ(Connection().PlaceFile, "Альфа");
    EXPECT_EQ(networks.currentText(), "Альфа");
    EXPECT_EQ(engine.PortName, "USB");
    EXPECT_EQ(OpenSettings()->value("Config/PlaceFile").toString(), "Альфа");
    EXPECT_TRUE(form.ActionDelete->isEnabled());
    EXPECT_TRUE(form.ActionDevList->isEnabled());
    EXPECT_TRUE(form.ActionPropertys->isEnabled());

    form.SelectByName(BuiltInName());
    EXPECT_FALSE(form.ActionDelete->isEnabled());
    EXPECT_FALSE(form.ActionDevList->isEnabled());
    EXPECT_TRUE(form.ActionPropertys->isEnabled());
    // Called directly, past the disabled action: the handler has to refuse the built-in profile
    // itself, before it asks anything.
    form.ActionDeleteExecute();
    EXPECT_TRUE(Questions.isEmpty());

    form.PlacesList->clearSelection();
    EXPECT_FALSE(form.ActionPropertys->isEnabled());

    // "Приборы" runs the main window's device list of the current profile;
    // the devices added there show in the network's count at once.
    int opened = 0;
    // Plays the device editor and leaves two rows in the file. The count moves from 0 to 2 without
    // a FillList call in the test, so the form has to refresh the row once the callback returns.
    Connection().ActionChangeDev = [&] {
        ++opened;
        WriteProfile("Альфа", Header(LinkUsb, 0), {Row("1", "a"), Row("2", "b")});
    };
    form.SelectByName("Альфа");
    form.ActionDevListExecute();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Listed(form).contains("1|Альфа|2")) << Listed(form).join(", ").toStdString();
}

TEST_F(Profiles, AddingANetworkProposesAFreeNameAndStoresTheDefaults)
{
    TProfilesForm form(nullptr, Connection());
    // Confirmed without a connection kind: stored as RS232 with the port of
    // the port box ("AUTO": 0).
    AnswerProperties([](TProfPropForm&) {});
    form.ActionAddExecute();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
    EXPECT_EQ(dialogTitle, "Свойства новой сети");
    // With the built-in profile as the lone entry, the first proposed name already carries the
    // number 2; once that is stored, the next proposal is 3. Index -1 means that no kind was
    // chosen.
    EXPECT_EQ(fields, QStringList({"Новая сеть 2", "4095", "55483", "0", "65803", "218046937", "-1", "AUTO",
                                   "clear"}));
    EXPECT_EQ(HexLine(ReadBytes(PathOf("Новая сеть 2"))),
              "00 00 56 43 46 47 4F 42 FF FF FF FF 00 00 00 00 BB D8 00 00 0B 01 01 00 D9 21 FF 0C 00 00 00 00 "
              "00 00 00 00 00 00 00 00 FF 0F 00 00 ");
    EXPECT_EQ(Connection().PlaceFile, "Новая сеть 2");
    EXPECT_EQ(engine.PortName, "AUTO");

    // The next free number; a USB network with an entry point.
    AnswerProperties([](TProfPropForm& d) {
        // Changes made from code do not emit the signals Qt reserves for user action, so the click
        // handlers are called by hand to update the dependent fields.
        d.NetSelect->setCurrentIndex(LinkUsb);
        d.NetSelectClick();
        d.CheckBox1->setChecked(true);
        d.CheckBox1Click();
        d.RetrEdit->setText("300");
        d.SYSIDEdit->setText("65535");
    });
    form.ActionAddExecute();
    EXPECT_EQ(fields[0], "Новая сеть 3");
    TRemoteInfo h;
    QList<TRemoteDeviceRow> rows;
    ASSERT_EQ(Read(PathOf("Новая сеть 3"), h, rows).Result, TReadResult::Loaded);
    EXPECT_EQ(h.LinkKind, LinkUsb);
    EXPECT_EQ(h.Port, 0);
    EXPECT_EQ(h.RetranslatorAddress, 300);
    EXPECT_EQ(h.SystemId(), 65535);

    AnswerProperties([](TProfPropForm& d) {
        d.NetSelect->setCurrentIndex(LinkIp);
        d.NetSelectClick();
        d.NameEdit->setText("Через приемник");
    });
    form.ActionAddExecute();
    ASSERT_EQ(Read(PathOf("Через приемник"), h, rows).Result, TReadResult::Loaded);
    EXPECT_EQ(h.LinkKind, LinkIp);
    EXPECT_EQ(h.Port, 1086);
    EXPECT_EQ(Listed(form).size(), 4);
    // The file carries the access code, so neither the group nor other users may read it; the
    // masked value is zero when both read bits are off.
    EXPECT_EQ(QFileInfo(PathOf("Через приемник")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              0);
}

// Each row replaces one value of an otherwise valid form and presses OK. A refusal gives one
// message, keeps the result at Rejected and puts the focus in the field at fault.
TEST_F(Profiles, PropertiesChecksWithTheirMessages)
{
    struct Case
    {
        // Index in NetSelect: 0 RS232, 1 USB, 2 IP, 3 UDP. It also settles which fields are
        // checked, since a hidden field is skipped: entry point 4096 is refused for kind 2 but
        // accepted for kind 3.
        int kind;  // -1 no choice
        QString field;
        QString value;
        QString message;  // empty: accepted
    } cases[] = {
        {0, "name", "  ", "Ошибка параметра 'Наименование':\nНаименование не может быть пустой строкой!"},
        {0, "name", "Бета", "Ошибка параметра 'Наименование':\nПрофиль с именем 'Бета' уже есть!"},
        {0, "name", "Альфа", ""},  // its own name
        {0, "name", "../Вне папки",
         "Ошибка параметра 'Наименование':\nНаименование не может содержать символы '/', '\\' и '..'!"},
        {0, "name", "а/б",
         "Ошибка параметра 'Наименование':\nНаименование не может содержать символы '/', '\\' и '..'!"},
        {0, "address", "0", ""},
        {0, "address", "4096",
         "Ошибка параметра 'Адрес конфигуратора':\nАдрес конфигуратора должен находится\nв диапазоне '0-4095'."},
        {1, "sysid", "0",
         "Ошибка параметра 'Идентификатор':\nИдентификатор системы должен находится\nв диапазоне '1-65535'."},
        {3, "sysid", "65536",
         "Ошибка параметра 'Идентификатор':\nИдентификатор системы должен находится\nв диапазоне '1-65535'."},
        {2, "sysid", "65535", ""},
        {0, "sysid", "0", ""},  // hidden on RS232: not checked
        {-1, "remote", "", ""},  // no kind chosen: RS232, hidden and not checked
        {2, "entry", "4096",
         "Ошибка параметра 'Точка входа':\nАдрес точки входа должен находится\nв диапазоне '0-4095'."},
        {3, "entry", "4096", ""},
        {0, "code", "0",
         "Ошибка параметра 'Код доступа':\nКод доступа должен быть числом\nв диапазоне '1-999999'!"},
        {0, "code", "1000000",
         "Ошибка параметра 'Код доступа':\nКод доступа должен быть числом\nв диапазоне '1-999999'!"},
        {3, "remote", "",
         "Ошибка параметра 'Код удаленн. доступа':\nКод удаленного доступа должен быть числом\nв диапазоне "
         "'1-999999999'!"},
        {0, "remote", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.field + "=" + c.value).toStdString());
        Messages.clear();
        TProfPropForm d(nullptr, "Альфа", {"Альфа", "Бета"});
        d.show();
        d.activateWindow();
        d.NameEdit->setText("Альфа");
        d.AddrEdit->setText("4095");
        d.SYSIDEdit->setText("55483");
        d.RetrEdit->setText("0");
        d.KodeEdit->setText("65803");
        d.RKodeEdit->setText("218046937");
        d.NetSelect->setCurrentIndex(c.kind);
        d.NetSelectClick();
        // The last branch stands for "remote"; a new field name in the table needs a branch of its
        // own here.
        QLineEdit* edit = c.field == "name"    ? d.NameEdit
                          : c.field == "address" ? d.AddrEdit
                          : c.field == "sysid"   ? d.SYSIDEdit
                          : c.field == "entry"   ? d.RetrEdit
                          : c.field == "code"    ? d.KodeEdit
                                                 : d.RKodeEdit;
        if (edit == d.RetrEdit) {
            d.CheckBox1->setChecked(true);
            d.CheckBox1Click();
        }
        // setText cuts its text to the field's maximum length. Lifting the limit lets an oversized
        // value reach the range check instead of being shortened on the way.
        edit->setMaxLength(32767);
        edit->setText(c.value);
        d.Button1Click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
            EXPECT_EQ(d.result(), int(QDialog::Accepted));
        } else {
            EXPECT_EQ(Messages, QStringList{c.message});
            EXPECT_EQ(Kinds.last(), TBoxKind::Error);
            EXPECT_EQ(d.result(), int(QDialog::Rejected));
            EXPECT_EQ(d.focusWidget(), edit);
        }
    }
}

// A port name that is no "COM" + number would be kept as the automatic
// search: it is refused with its message instead.
TEST_F(Profiles, APortThatIsNoComPortIsReported)
{
    {
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM3", "/dev/ttyS2");
        TSerialPortList::Add(*settings, "ttyACM0", "/dev/ttyACM0");
    }
    // COM0 is refused too, because 0 is the number that AUTO is stored as; accepting it would
    // silently turn the choice into the automatic search.
    const struct
    {
        QString port;
        bool accepted;
    } cases[] = {{"ttyACM0", false}, {"COMX", false}, {"COM0", false}, {"/dev/ttyS0", false},
                 {"COM3", true},     {"AUTO", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        Messages.clear();
        TProfPropForm d(nullptr, "Альфа", {"Альфа"});
        d.show();
        d.activateWindow();
        d.NameEdit->setText("Альфа");
        d.AddrEdit->setText("4095");
        d.KodeEdit->setText("65803");
        d.NetSelect->setCurrentIndex(LinkCom);
        d.NetSelectClick();
        // Chosen from the list where it is listed, typed in otherwise.
        const int listed = d.COMListBox->findText(c.port);
        d.COMListBox->setFocus();
        if (listed >= 0) {
            // NetSelectClick leaves the first entry selected, so pressing Down `listed` times
            // lands on the wanted one; AUTO heads the list and needs no press.
            QTest::keyClick(d.COMListBox, Qt::Key_Home);
            for (int i = 0; i < listed; ++i)
                QTest::keyClick(d.COMListBox, Qt::Key_Down);
        } else {
            d.COMListBox->lineEdit()->selectAll();
            QTest::keyClicks(d.COMListBox->lineEdit(), c.port);
        }
        ASSERT_EQ(d.COMListBox->currentText(), c.port);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        if (c.accepted) {
            EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
            EXPECT_EQ(d.result(), int(QDialog::Accepted));
        } else {
            EXPECT_EQ(Messages, QStringList{"Ошибка параметра 'Порт подключения':\nПорт '" + c.port +
                                            "' выбрать нельзя: укажите порт вида COM3\nили AUTO для "
                                            "автоматического поиска порта."});
            EXPECT_EQ(d.result(), int(QDialog::Rejected));
            // An editable combo box keeps its text in an inner line edit, so either of the two may
            // be reported as the focus widget.
            EXPECT_TRUE(d.focusWidget() == d.COMListBox || d.focusWidget() == d.COMListBox->lineEdit());
        }
    }
}

TEST_F(Profiles, LayoutFollowsTheConnectionKind)
{
    OpenSettings()->setValue("Config/RemoteCfgServer", "10.1.2.3");
    auto settings = OpenSettings();
    TSerialPortList::Add(*settings, "COM3", "/dev/ttyS2");
    TSerialPortList::Add(*settings, "COM10", "/dev/ttyUSB0");
    TSerialPortList::Add(*settings, "COM2", "/dev/ttyS1");
    settings.reset();

    TProfPropForm d(nullptr, QString(), {});
    // The dialog is not shown in this test, so isVisible would be false for its children whatever
    // the kind. isHidden reads the widget's own flag instead.
    const auto shown = [](const QWidget* w) { return !w->isHidden(); };
    const auto ports = [&] {
        QStringList items;
        for (int i = 0; i < d.COMListBox->count(); ++i)
            items << d.COMListBox->itemText(i);
        return items;
    };
    // AUTO comes first and the serial ports follow in text order, not by number: COM10 precedes
    // COM2 because '1' sorts before '2'. RS232 and no choice at all give the same layout, and UDP
    // shows the identifier and remote code but no entry point.
    struct Case
    {
        int kind;
        QStringList ports;
        bool sysid, remote, entry;
    } cases[] = {
        {-1, {"AUTO", "COM10", "COM2", "COM3"}, false, false, false},
        {0, {"AUTO", "COM10", "COM2", "COM3"}, false, false, false},
        {1, {"USB0"}, true, true, true},
        {2, {"10.1.2.3:8808"}, true, true, true},
        {3, {"41973"}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        d.NetSelect->setCurrentIndex(c.kind);
        d.NetSelectClick();
        EXPECT_EQ(ports(), c.ports);
        EXPECT_EQ(d.COMListBox->currentIndex(), 0);
        EXPECT_EQ(shown(d.SYSIDEdit), c.sysid);
        EXPECT_EQ(shown(d.SYSIDLabel), c.sysid);
        EXPECT_EQ(shown(d.RKodeEdit), c.remote);
        EXPECT_EQ(shown(d.RKodeLabel), c.remote);
        EXPECT_EQ(shown(d.CheckBox1), c.entry);
        EXPECT_EQ(shown(d.RetrEdit), c.entry);
    }
    // A listed port is selected; 7 is not listed, so the box falls back to AUTO and ComPort to 0.
    // A name typed by hand needs no list entry: COM12 gives 12.
    d.FillComPorts(2);
    EXPECT_EQ(d.COMListBox->currentText(), "COM2");
    EXPECT_EQ(d.ComPort(), 2);
    d.FillComPorts(7);
    EXPECT_EQ(d.COMListBox->currentText(), "AUTO");
    EXPECT_EQ(d.ComPort(), 0);
    d.COMListBox->setEditText("COM12");
    EXPECT_EQ(d.ComPort(), 12);

    OpenSettings()->remove("Config/RemoteCfgServer");
    d.NetSelect->setCurrentIndex(2);
    d.NetSelectClick();
    EXPECT_EQ(d.COMListBox->currentText(), "127.0.0.1:8808");
}

// The box and the field hold one state between them: a cleared box means entry point 0 and a
// disabled field. RetrEditExit brings the box in line with the number, and CheckBox1Click brings
// the number in line with the box.
TEST_F(Profiles, EntryPointAndItsCheckBoxAgree)
{
    TProfPropForm d(nullptr, QString(), {});
    d.NetSelect->setCurrentIndex(1);
    d.NetSelectClick();
    EXPECT_FALSE(d.RetrEdit->isEnabled());
    d.CheckBox1->setChecked(true);
    d.CheckBox1Click();
    EXPECT_TRUE(d.RetrEdit->isEnabled());
    d.RetrEdit->setText("0012");
    d.RetrEditExit();
    EXPECT_EQ(d.RetrEdit->text(), "12");
    EXPECT_TRUE(d.CheckBox1->isChecked());
    d.RetrEdit->setText("");
    d.RetrEditExit();
    EXPECT_EQ(d.RetrEdit->text(), "0");
    EXPECT_FALSE(d.CheckBox1->isChecked());
    EXPECT_FALSE(d.RetrEdit->isEnabled());
    d.CheckBox1->setChecked(true);
    d.CheckBox1Click();
    d.RetrEdit->setText("44");
    d.CheckBox1->setChecked(false);
    d.CheckBox1Click();
    EXPECT_EQ(d.RetrEdit->text(), "0");

    // Number fields take digits only.
    for (QLineEdit* edit : {d.AddrEdit, d.SYSIDEdit, d.KodeEdit, d.RKodeEdit}) {
        edit->clear();
        Type(edit, "1q2Й");
        EXPECT_EQ(edit->text(), "12");
    }
    EXPECT_EQ(d.AddrEdit->maxLength(), 4);
    EXPECT_EQ(d.KodeEdit->maxLength(), 9);

    // The default codes are not shown on the screen.
    for (QLineEdit* edit : {d.KodeEdit, d.RKodeEdit}) {
        edit->setText("65803");
        // Sent straight to the field, because the dialog is not shown and no real focus change can
        // happen. displayText is what the echo mode puts on the screen, as opposed to the stored
        // text.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);  // the user moved on
        QCoreApplication::sendEvent(edit, &out);
        EXPECT_NE(edit->displayText(), "65803");
    }
}

// Follows device rows and ports through renames and changes of kind. The file made by one edit is
// the starting point of the next, so the order of the steps matters.
TEST_F(Profiles, EditingRenamesMovesDevicesAndKeepsStoredPorts)
{
    const QString prefix = HardwareAddressPrefix();
    WriteProfile("Модули", Header(LinkUdp, 5000, 0), {Row(prefix + "AB:CD:EF", "М1", 1, 0)});
    WriteProfile("Приемник", Header(LinkIp, 2222, 0), {Row("7", "Семь")});
    TProfilesForm form(nullptr, Connection());

    // A UDP network switched to RS232 and back keeps its device numbers.
    form.SelectByName("Модули");
    AnswerProperties([](TProfPropForm& d) {
        d.NetSelect->setCurrentIndex(LinkCom);
        d.NetSelectClick();
        d.FillComPorts(0);
        d.NameEdit->setText("Модули RS232");
    });
    form.ActionPropertysExecute();
    EXPECT_EQ(dialogTitle, "Свойства сети 'Модули'");
    EXPECT_EQ(fields[6], "3");
    EXPECT_EQ(fields[7], "41973");
    EXPECT_FALSE(QFileInfo::exists(PathOf("Модули")));
    ASSERT_TRUE(QFileInfo::exists(PathOf("Модули RS232")));
    // Reads the raw number, 44 header bytes plus 2 bytes into the first device row. The address
    // ending AB:CD:EF is kept as 0xABCDEF, and the prefix reappears in NumberText once the network
    // is UDP again.
    EXPECT_EQ(GetLe32(UBytes(ReadBytes(PathOf("Модули RS232"))) + 44 + 2), 0xABCDEFu);
    EXPECT_EQ(Connection().PlaceFile, "Модули RS232");
    EXPECT_TRUE(Listed(form).contains("1|Модули RS232|1") || Listed(form).contains("2|Модули RS232|1"));

    form.SelectByName("Модули RS232");
    AnswerProperties([](TProfPropForm& d) {
        d.NetSelect->setCurrentIndex(LinkUdp);
        d.NetSelectClick();
        d.NameEdit->setText("Модули");
    });
    form.ActionPropertysExecute();
    // The title is read before the answer is filled in, so it reflects the stored RS232 kind,
    // whose title does not name the network.
    EXPECT_EQ(dialogTitle, "Свойства прямого COM подключения");
    TRemoteInfo h;
    QList<TRemoteDeviceRow> rows;
    ASSERT_EQ(Read(PathOf("Модули"), h, rows).Result, TReadResult::Loaded);
    EXPECT_EQ(GetLe32(UBytes(ReadBytes(PathOf("Модули"))) + 44 + 2), 0xABCDEFu);
    EXPECT_EQ(rows[0].NumberText, prefix + "AB:CD:EF");
    EXPECT_EQ(h.Port, 41973);  // a network that becomes UDP takes the module port

    // Editing a UDP or an IP network keeps its stored port.
    form.SelectByName("Модули");
    AnswerProperties([](TProfPropForm& d) { d.KodeEdit->setText("42"); });
    form.ActionPropertysExecute();
    // Emptied so that rows from the earlier read cannot enter the count below.
    rows.clear();
    ASSERT_EQ(Read(PathOf("Модули"), h, rows).Result, TReadResult::Loaded);
    EXPECT_EQ(h.Port, 41973);
    EXPECT_EQ(h.AccessCode, 42u);
    EXPECT_EQ(rows.size(), 1);

    rows.clear();
    form.SelectByName("Приемник");
    AnswerProperties([](TProfPropForm& d) { d.AddrEdit->setText("12"); });
    form.ActionPropertysExecute();
    // The port box shows the server address and not the stored 2222, and saving must not let that
    // text replace the stored port.
    EXPECT_EQ(fields, QStringList({"Приемник", "4000", "4321", "12", "111", "222", "2", "127.0.0.1:8808", "checked"}));
    ASSERT_EQ(Read(PathOf("Приемник"), h, rows).Result, TReadResult::Loaded);
    EXPECT_EQ(h.Port, 2222);
    EXPECT_EQ(h.ConfiguratorAddress, 12);
    // Both values end up as 12 from different sources: the address was entered just now, and the
    // entry point was already 12 in the file.
    EXPECT_EQ(h.RetranslatorAddress, 12);
    EXPECT_EQ(rows.size(), 1);

    // RS232 ports: "COM" + n, "AUTO" gives 0.
    form.SelectByName(BuiltInName());
    AnswerProperties([](TProfPropForm& d) { d.COMListBox->setEditText("COM12"); });
    form.ActionPropertysExecute();
    EXPECT_EQ(fields[7], "AUTO");  // port 1 is not listed here
    ASSERT_EQ(Read(PathOf(BuiltInName()), h, rows).Result, TReadResult::Loaded);
    EXPECT_EQ(h.Port, 12);
}

// Two ways to fail are tried, an unwritable target and an unreadable source; in both the source
// file has to keep its bytes exactly.
TEST_F(Profiles, AFailedRewriteLosesNothing)
{
    WriteProfile("Альфа", Header(LinkUsb, 0), {Row("1", "a"), Row("2", "b")});
    const QByteArray before = ReadBytes(PathOf("Альфа"));
    TProfilesForm form(nullptr, Connection());
    // A plain file where a folder is needed makes any path below it impossible to create, without
    // relying on permissions.
    WriteBytes(temp.path() + "/file", "not a folder");
    EXPECT_THROW(form.RewriteProfile(PathOf("Альфа"), temp.path() + "/file/Альфа.rmt2", Header(LinkCom, 1)),
                 TProfileError);
    EXPECT_EQ(ReadBytes(PathOf("Альфа")), before);

    // A profile that cannot be read is not rewritten from what was read.
    QByteArray broken = before;
    // Three stray bytes after the last row make the whole file unreadable. Rewriting just the rows
    // that could be read would lose data, so the call throws and leaves no Бета behind.
    broken.append("xyz");
    WriteBytes(PathOf("Альфа"), broken);
    Messages.clear();
    EXPECT_THROW(form.RewriteProfile(PathOf("Альфа"), PathOf("Бета"), Header(LinkCom, 1)), TProfileError);
    EXPECT_EQ(ReadBytes(PathOf("Альфа")), broken);
    EXPECT_FALSE(QFileInfo::exists(PathOf("Бета")));

    form.FillList();
    form.SelectByName("Альфа");
    Messages.clear();
    AnswerProperties([](TProfPropForm& d) { d.NameEdit->setText("Бета"); });
    // Execs counts the dialogs run, so an equal count afterwards shows that none opened. The
    // installed answer would have renamed the profile.
    const int execs = Execs;
    form.ActionPropertysExecute();
    EXPECT_EQ(Execs, execs);  // refused before the dialog opens
    EXPECT_EQ(Messages, QStringList{"Не удалось прочитать файл:" + PathOf("Альфа") + "!"});
    EXPECT_EQ(ReadBytes(PathOf("Альфа")), broken);
}

TEST_F(Profiles, DeletingAsksAndSelectsTheNeighbour)
{
    WriteProfile("Альфа", Header(LinkUsb, 0), {});
    WriteProfile("Бета", Header(LinkUsb, 0), {});
    WriteProfile("Яблоко", Header(LinkUsb, 0), {});
    TProfilesForm form(nullptr, Connection());
    // Here the built-in profile is sorted among the others, because the connection form had
    // already written its file before the list was read.
    ASSERT_EQ(Chooser(), QStringList({"Альфа", "Бета", BuiltInName(), "Яблоко"}));
    form.SelectByName("Бета");
    // One answer is used per question: the first keeps Бета, the second deletes it, the third
    // deletes Яблоко.
    Answers = {false, true, true};
    form.ActionDeleteExecute();
    EXPECT_EQ(Questions, QStringList{"Удалить профиль 'Бета'?"});
    EXPECT_TRUE(QFileInfo::exists(PathOf("Бета")));
    form.ActionDeleteExecute();
    EXPECT_FALSE(QFileInfo::exists(PathOf("Бета")));
    EXPECT_EQ(form.PlacesList->currentItem()->text(1), BuiltInName());  // the row at its place
    EXPECT_EQ(Connection().PlaceFile, BuiltInName());
    form.SelectByName("Яблоко");
    form.ActionDeleteExecute();
    EXPECT_EQ(form.PlacesList->currentItem()->text(1), BuiltInName());  // the last row
    EXPECT_EQ(Chooser(), QStringList({"Альфа", BuiltInName()}));
}

TEST_F(Profiles, ChoosingAProfileInTheDialogMakesItCurrent)
{
    // The last Header argument is the number of the current device, so device 2, Два, has to be
    // chosen in the combo box and the engine once the profile becomes current.
    WriteProfile("Альфа", Header(LinkUsb, 0, 2), {Row("1", "Один"), Row("2", "Два")});
    Connection();
    OnExec = [](QDialog& d) {
        auto* form = qobject_cast<TProfilesForm*>(&d);
        form->SelectByName("Альфа");
        return int(QDialog::Accepted);
    };
    Connection().SelectProfileButtonClick();
    EXPECT_EQ(Connection().PlaceFile, "Альфа");
    EXPECT_EQ(networks.currentText(), "Альфа");
    EXPECT_EQ(devices.currentText(), "Два");
    EXPECT_EQ(engine.RemoteInfo.ObjectNumber, 2);

    // With nothing selected the first row becomes current.
    OnExec = [this](QDialog& d) {
        auto* form = qobject_cast<TProfilesForm*>(&d);
        form->SelectByName(BuiltInName());
        // Confirms that the built-in profile became current first; otherwise Альфа at the end
        // could simply be left over from the first half of the test.
        EXPECT_EQ(Connection().PlaceFile, BuiltInName());
        form->PlacesList->clearSelection();
        return int(QDialog::Accepted);
    };
    Connection().SelectProfileButtonClick();
    EXPECT_EQ(Connection().PlaceFile, "Альфа");
}
