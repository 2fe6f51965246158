/*
 * Drives the device list of a network profile through its actions: adding, editing, removing,
 * searching the line and finding text. Open writes a profile file and loads it into a form, and a
 * test then prepares the answer to the next dialog before it executes an action. The answer runs
 * inside the modal call, where it fills the device dialog or feeds announcements to the search
 * window. Results are read from the form's rows, from the widget's selection and, after OK, from
 * the file and the shared info record.
 */
#include "ConnectionFixture.h"

#include "connection/EchoListForm.h"
#include "connection/RemEdForm.h"
#include "connection/RemoteObjProp.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace NetworkProfile;

namespace {
struct DeviceList : ConnectionFixture
{
    // The form writes into this record on OK. It is declared before the form so that it is
    // destroyed after it.
    TRemoteInfo info;
    std::unique_ptr<TRemEdForm> form;

    // The header's object number is given by current; a row with that number is selected once the
    // profile is loaded.
    void Open(int linkKind, const QList<TRemoteDeviceRow>& rows, int current = 0)
    {
        WriteProfile("Сеть", Header(linkKind, 0, current), rows);
        form = std::make_unique<TRemEdForm>(nullptr, info, true, places, "Сеть");
        form->LoadProfile();
    }
    QStringList Numbers() const
    {
        QStringList texts;
        for (const TRemoteDeviceRow& row : form->Rows())
            texts << row.NumberText;
        return texts;
    }
    QStringList Selected() const
    {
        QStringList texts;
        for (int i = 0; i < form->DevList->topLevelItemCount(); ++i)
            if (form->DevList->topLevelItem(i)->isSelected())
                texts << form->DevList->topLevelItem(i)->text(0);
        return texts;
    }
    void Select(const QStringList& numbers)
    {
        form->DevList->clearSelection();
        for (int i = 0; i < form->DevList->topLevelItemCount(); ++i)
            if (numbers.contains(form->DevList->topLevelItem(i)->text(0)))
                form->DevList->topLevelItem(i)->setSelected(true);
    }
    // Answers the device dialog: fills it through the given step and presses OK.
    void AnswerDeviceDialog(std::function<void(TRemoteObjProp&)> fill)
    {
        // The step is captured by value because it runs later, when an action opens the dialog. A
        // dialog of another type is cancelled.
        OnExec = [this, fill](QDialog& d) {
            auto* dialog = qobject_cast<TRemoteObjProp*>(&d);
            if (!dialog)
                return int(QDialog::Rejected);
            // Taken before the step changes anything, so it shows what the form itself put in:
            // access code, remote code, type index, remembered number and number text.
            seenDefaults = {dialog->CodeEdit->text(), dialog->CifrEdit->text(),
                            QString::number(dialog->TypeComboBox->currentIndex()),
                            QString::number(dialog->RememberedNumber), dialog->NumberText()};
            fill(*dialog);
            dialog->Button1Click();
            // If the OK press was refused, the result is still Rejected, so the form sees a
            // cancel.
            return dialog->result();
        };
    }
    // Answers the search window: runs the search, lets the given step bring
    // the announcements, stops and presses the window's button.
    void AnswerSearch(std::function<void(TEchoListForm&)> announce)
    {
        OnExec = [this, announce](QDialog& d) {
            auto* echo = qobject_cast<TEchoListForm*>(&d);
            if (!echo)
                return int(QDialog::Rejected);
            searchTitle = echo->windowTitle();
            echo->StartSearch();
            announce(*echo);
            echo->Button3Click();
            echo->Button1Click();
            return echo->result();
        };
    }
    QStringList seenDefaults;
    QString searchTitle;
};
}  // namespace

TEST_F(DeviceList, ManualAddTakesTheNetworkDefaultsAndSelectsOnlyTheNewRow)
{
    // Header gives this network the codes 111 and 222, while the two rows have codes 1 and 2. The
    // defaults expected below therefore show that the codes come from the network and not from a
    // neighbouring row.
    Open(LinkUsb, {Row("5", "Пять"), Row("30", "Тридцать")});
    Select({"5", "30"});
    AnswerDeviceDialog([](TRemoteObjProp& d) {
        d.DevNumEdit->setText("17");
        d.NameEdit->setText("  Семнадцать ");
        d.TypeComboBox->setCurrentIndex(3);
        d.DescrMemo->setPlainText(" склад ");
    });
    form->ActionAddDeviceExecute();
    EXPECT_EQ(seenDefaults, QStringList({"111", "222", "0", "0", ""}));
    // The order is numeric; sorted as text, "17" and "30" would come before "5".
    EXPECT_EQ(Numbers(), QStringList({"5", "17", "30"}));
    EXPECT_EQ(Selected(), QStringList{"17"});
    EXPECT_EQ(form->DevList->currentItem()->text(0), "17");
    const TRemoteDeviceRow row = form->Rows()[1];
    // Adding trims the spaces around the name and the description.
    EXPECT_EQ(row.Name, "Семнадцать");
    EXPECT_EQ(row.Description, "склад");
    EXPECT_EQ(row.TypeName, "Brox");
    EXPECT_EQ(row.TypeIndex, 3);
    EXPECT_EQ(row.AccessCode, 111u);
    EXPECT_EQ(row.RemoteAccessCode, 222u);

    // A duplicate number is refused inside the device dialog; Cancel adds nothing.
    AnswerDeviceDialog([](TRemoteObjProp& d) {
        d.DevNumEdit->setText("30");
        d.NameEdit->setText("Ещё");
    });
    form->ActionAddDeviceExecute();
    EXPECT_EQ(Messages.last(), "Сетевой адрес '30' уже зарегистрирован!");
    EXPECT_EQ(Numbers().size(), 3);
    // Nothing reaches the file before OK.
    EXPECT_EQ(ReadBytes(PathOf("Сеть")).size(), 44 + 2 * 206);
    // OK writes the file: 44 bytes plus 206 per device, so three rows make 662 bytes against 456
    // before. The number of the selected row, 17, goes to info as the current object.
    form->Button1Click();
    EXPECT_EQ(ReadBytes(PathOf("Сеть")).size(), 44 + 3 * 206);
    EXPECT_EQ(info.ObjectNumber, 17);
}

TEST_F(DeviceList, EditingKeepsOrRefusesNumbers)
{
    Open(LinkUsb, {Row("5", "Пять", 55, 1, "описание", 555), Row("7", "Семь")}, 5);
    ASSERT_EQ(Selected(), QStringList{"5"});
    // Changes the number to one that another row has. The edit is refused and both rows stay as
    // they were.
    AnswerDeviceDialog([](TRemoteObjProp& d) { d.DevNumEdit->setText("7"); });
    form->ActionEditDeviceExecute();
    EXPECT_EQ(seenDefaults, QStringList({"55", "555", "1", "5", "5"}));
    EXPECT_EQ(Messages, QStringList{"Сетевой адрес '7' уже зарегистрирован!"});
    EXPECT_EQ(Numbers(), QStringList({"5", "7"}));

    // The number is left at 5. The row's own number must not count as a duplicate of itself, or no
    // other field could be edited.
    AnswerDeviceDialog([](TRemoteObjProp& d) {
        d.NameEdit->setText("Пятый ");
        d.TypeComboBox->setCurrentIndex(9);
        d.CodeEdit->setText("");
    });
    form->ActionEditDeviceExecute();
    const TRemoteDeviceRow row = form->Rows()[0];
    EXPECT_EQ(row.NumberText, "5");
    EXPECT_EQ(row.Name, "Пятый ");
    EXPECT_EQ(row.TypeName, "Qab");
    EXPECT_EQ(row.TypeIndex, 9);
    // An emptied code field is stored as 0.
    EXPECT_EQ(row.AccessCode, 0u);
    EXPECT_EQ(row.Description, "описание");

    AnswerDeviceDialog([](TRemoteObjProp& d) { d.DevNumEdit->setText("40"); });
    form->ActionEditDeviceExecute();
    // The renumbered row moves to its sorted place, from before 7 to after it.
    EXPECT_EQ(Numbers(), QStringList({"7", "40"}));

    // Without a selected row nothing opens.
    form->DevList->clearSelection();
    const int execs = Execs;
    form->ActionEditDeviceExecute();
    EXPECT_EQ(Execs, execs);
    // Editing and removing need a selection, while removing all needs just a list that is not
    // empty.
    EXPECT_FALSE(form->ActionEditDevice->isEnabled());
    EXPECT_FALSE(form->ActionRemoveDevice->isEnabled());
    EXPECT_TRUE(form->ActionRemoveAll->isEnabled());
}

TEST_F(DeviceList, RemovalsAskFirst)
{
    Open(LinkUsb, {Row("1", "a"), Row("2", "b"), Row("3", "c"), Row("4", "d")});
    Select({"1", "2", "4"});
    // The first press gets No and keeps the four rows and their selection; the second gets Yes and
    // removes the three selected ones.
    Answers = {false, true};
    form->ActionRemoveDeviceExecute();
    EXPECT_EQ(Questions.last(), "Удалить выбранные приборы (3 шт.) из списка?");
    EXPECT_EQ(Numbers().size(), 4);
    form->ActionRemoveDeviceExecute();
    EXPECT_EQ(Numbers(), QStringList{"3"});

    Answers = {false};
    form->ActionRemoveAllExecute();
    EXPECT_EQ(Questions.last(), "Вы выбрали команду удаления всех приборов\n в списке. Выполнить удаление?");
    EXPECT_EQ(Numbers().size(), 1);
    // The queue is empty by now, so the fixture's default Yes confirms this removal.
    form->ActionRemoveAllExecute();
    EXPECT_TRUE(Numbers().isEmpty());
    EXPECT_FALSE(form->ActionRemoveAll->isEnabled());
    EXPECT_FALSE(form->ActionRemovePassive->isEnabled());
}

TEST_F(DeviceList, AutomaticAddTakesTheMarkedNewDevices)
{
    Open(LinkUsb, {Row("5", "Пять")});
    int refreshes = 0;
    // Counts the requests to refresh; one search must make exactly one.
    form->RefreshEchoList = [&] { ++refreshes; };
    // Number 5 is already registered and 12 announces itself twice, so the four announcements
    // leave two new devices, 12 and 3.
    AnswerSearch([this](TEchoListForm&) {
        form->EchoReceived(5, "5");
        form->EchoReceived(12, "12");
        form->EchoReceived(3, "3");
        form->EchoReceived(12, "12");
    });
    form->ActionAddToCurExecute();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(searchTitle, "Найденные приборы");
    EXPECT_EQ(Questions.last(), "В список зарегистрированных будут добавлены новые приборы\nв количестве  2 шт. "
                                "Вы подтверждаете\nдобавление?");
    EXPECT_EQ(Numbers(), QStringList({"3", "5", "12"}));
    const TRemoteDeviceRow row = form->Rows()[2];
    EXPECT_EQ(row.Name, "Прибор 12");
    EXPECT_EQ(row.TypeName, "Tovrin Wyv");
    EXPECT_EQ(row.Description, "");
    EXPECT_EQ(row.AccessCode, 111u);
    EXPECT_EQ(row.RemoteAccessCode, 222u);

    // The added type reloads as the same type.
    form->Button1Click();
    // A separate record and a second form, so the rows checked come from the file and not from the
    // first form's memory.
    TRemoteInfo again;
    TRemEdForm reread(nullptr, again, false, places, "Сеть");
    reread.LoadProfile();
    EXPECT_EQ(reread.Rows()[2].TypeName, "Tovrin Wyv");

    // "No" to the question adds nothing.
    Answers = {false};
    // Device 44 is new, so the question is asked and the No alone keeps it out.
    AnswerSearch([this](TEchoListForm&) { form->EchoReceived(44, "44"); });
    form->ActionAddToCurExecute();
    EXPECT_EQ(Numbers().size(), 3);
}

TEST_F(DeviceList, AutomaticAddOnAUdpNetworkTakesModules)
{
    const QString prefix = HardwareAddressPrefix();
    Open(LinkUdp, {Row(prefix + "00:00:07", "Старый", 1, 0)});
    int searches = 0;
    form->StartUdpSearch = [&](TEchoListForm* window) {
        ++searches;
        // The hook must be given the search window that the form currently holds.
        EXPECT_EQ(window, form->EchoList());
    };
    AnswerSearch([&](TEchoListForm& echo) {
        // The first three bytes correspond to the text prefix, so this address equals the stored
        // row and must not be added again. The other one is announced twice and counts once.
        const quint8 known[6] = {0x00, 0x08, 0xDC, 0x00, 0x00, 0x07};
        const quint8 fresh[6] = {0x00, 0x08, 0xDC, 0xAB, 0xCD, 0xEF};
        echo.AddModuleEcho(nullptr, known);
        echo.AddModuleEcho(nullptr, fresh);
        echo.AddModuleEcho(nullptr, fresh);
        for (int i = 0; i < 10; ++i)
            echo.Timer1Timer();  // the tenth tick repeats the search
    });
    form->ActionAddToCurExecute();
    // One search comes from the start and one from the tenth timer tick.
    EXPECT_EQ(searches, 2);
    ASSERT_EQ(Numbers().size(), 2);
    EXPECT_TRUE(Numbers().contains(prefix + "AB:CD:EF"));
    // Looks the new module up by its address, so the test doesn't depend on where the list places
    // it.
    for (const TRemoteDeviceRow& row : form->Rows()) {
        if (row.NumberText != prefix + "AB:CD:EF")
            continue;
        EXPECT_EQ(row.Name, "Прибор " + prefix + "AB:CD:EF");
        EXPECT_EQ(row.TypeName, "RS485-Ethernet");
        EXPECT_EQ(row.TypeIndex, 0);
        EXPECT_EQ(row.AccessCode, 111u);
    }
}

TEST_F(DeviceList, RemovingSilentDevices)
{
    Open(LinkUsb, {Row("1", "a"), Row("2", "b"), Row("3", "c")});
    form->RefreshEchoList = [] {};
    // Everyone answers: nothing is removed (the window closes with Cancel).
    AnswerSearch([this](TEchoListForm&) {
        for (int n : {1, 2, 3})
            form->EchoReceived(n, QString::number(n));
    });
    form->ActionRemovePassiveExecute();
    EXPECT_EQ(searchTitle, "Недоступные приборы");
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(Numbers().size(), 3);

    // Device 2 answers: the two silent ones go after the confirmation.
    AnswerSearch([this](TEchoListForm&) { form->EchoReceived(2, "2"); });
    form->ActionRemovePassiveExecute();
    EXPECT_EQ(Questions.last(), "Из списка зарегистрированных будут удалены приборы\nв количестве  2 шт. "
                                "Вы подтверждаете\nудаление?");
    EXPECT_EQ(Numbers(), QStringList{"2"});

    // Nobody answers and the user confirms: the list becomes empty.
    AnswerSearch([](TEchoListForm&) {});
    form->ActionRemovePassiveExecute();
    EXPECT_TRUE(Numbers().isEmpty());
}

TEST_F(DeviceList, FindGoesOnFromWhereItStoppedAndWrapsSilently)
{
    Open(LinkUsb, {Row("1", "Склад СЕВЕР"), Row("2", "Офис"), Row("3", "склад юг", 1, 2, "у ворот"),
                   Row("4", "Гараж", 1, 2, "Рядом со СКЛАДОМ")});
    form->DevList->clearSelection();
    form->FieldComboBox->setCurrentIndex(1);  // "Наименование"
    form->SearchEdit->setText("склад");
    // Case is ignored, so "склад" matches "Склад СЕВЕР". The position then points one past the
    // match: row index 0 gives 1, and the next press starts there.
    form->ActionFindExecute();
    EXPECT_EQ(form->DevList->currentItem()->text(0), "1");
    EXPECT_EQ(form->SearchPosition(), 1);
    form->ActionFindExecute();
    EXPECT_EQ(form->DevList->currentItem()->text(0), "3");
    EXPECT_EQ(Selected(), QStringList({"1", "3"}));  // earlier matches stay selected
    form->ActionFindExecute();                       // no further match: back to the start
    // The last match, at index 2, left the position at 3. The name in the remaining row doesn't
    // match, so this press just resets the position and the one after it finds row 1 again.
    EXPECT_EQ(form->SearchPosition(), 0);
    EXPECT_TRUE(Messages.isEmpty());
    form->ActionFindExecute();
    EXPECT_EQ(form->DevList->currentItem()->text(0), "1");

    // With the description field chosen, row 4 matches by its description, though its name didn't
    // match before.
    form->FieldComboBox->setCurrentIndex(3);  // "Дополнительное описание"
    form->DevList->clearSelection();
    form->ActionFindExecute();
    EXPECT_EQ(form->DevList->currentItem()->text(0), "4");

    // A match on the last row ends at the maximum; the next press wraps.
    form->ActionFindExecute();
    EXPECT_EQ(form->SearchPosition(), 0);

    // An empty search text must select nothing, although every string contains the empty one. The
    // selection is cleared first because earlier matches would otherwise remain in it.
    form->SearchEdit->clear();
    form->DevList->clearSelection();
    form->ActionFindExecute();
    EXPECT_TRUE(Selected().isEmpty());
}
