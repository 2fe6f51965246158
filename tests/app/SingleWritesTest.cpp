// The write that follows OK in an editor, through the real window against
// the simulated device: it goes only into a device of the configuration's
// type, says in the status line and the log what became of it, and a change
// it could not write stays in the configuration, marked unsaved.  Pages
// whose writes run without a device read write into the device connected;
// the others keep the change and say so.

#include "editors/AccessEditForm.h"
#include "protocol/Request.h"
#include "window/FamilyWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
int WritesSeen(const TDeviceSimulator& device)
{
    int writes = 0;
    for (const QByteArray& request : device.Requests())
        if (request.size() > 2 && quint8(request[2]) == CmdWriteParam)
            ++writes;
    return writes;
}

struct SingleWrites : FamilyWindowFixture
{
    // The first check box of the shown editor clicked (or, with none, the
    // first field given another number), then OK.
    void ChangeAndApply(UserWindow& w)
    {
        TEditForm* editor = w.ShownEditor();
        ASSERT_NE(editor, nullptr);
        const auto usable = [&](QWidget* c) { return c->isVisibleTo(&w) && c->isEnabledTo(&w); };
        QCheckBox* box = nullptr;
        for (QCheckBox* c : editor->findChildren<QCheckBox*>())
            if (usable(c)) {
                box = c;
                break;
            }
        if (box) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        } else {
            QLineEdit* field = nullptr;
            for (QLineEdit* e : editor->findChildren<QLineEdit*>())
                if (usable(e) && !e->isReadOnly()) {
                    field = e;
                    break;
                }
            ASSERT_NE(field, nullptr);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, field->text() == "7" ? "8" : "7");
        }
        ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }, 2000));
        w.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return Idle() && w.StatusText->text() != "Запись изменения в прибор..."; },
                              20000));
        Spin(30);
    }
    // The status line's text, and whether the log pane holds it too.
    std::string Status(UserWindow& w) { return w.StatusText->text().toStdString(); }
    // The status line shows its text whole at the window's usual size.
    bool ShownWhole(UserWindow& w)
    {
        Spin(30);
        return w.size() == QSize(1000, 700) && w.StatusText->sizeHint().width() <= w.StatusText->width();
    }
    bool Logged(UserWindow& w, const QString& text)
    {
        return WaitUntil([&] { return w.Memo1->toPlainText().contains(text); }, 2000);
    }
    void Select(UserWindow& w, const QString& text)
    {
        QTreeWidgetItem* node = ChildNode(Tree(), nullptr, text);
        ASSERT_NE(node, nullptr) << text.toStdString();
        ClickNode(Tree(), node);
        Spin(30);
        ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 20000));
        ASSERT_NE(w.ShownEditor(), nullptr);
    }
};
}  // namespace

// A 16-input GSM configuration opened from its file, an 8-input panel on the
// port: OK in the system settings writes nothing into it.  The same
// configuration's own device refusing a record, and then taking it.
TEST_F(SingleWrites, GoOnlyIntoTheConfigurationsTypeAndSayWhatBecameOfThem)
{
    ASSERT_TRUE(StartFamily(70));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    const QString file = dir.path() + "/cfg70.vkf";
    ASSERT_TRUE(w.ExportFile(file));
    const auto deviceOfType = [&](quint16 type) {
        sim.Device.TypeCode = type;
        sim.Device.SetModel(SimModelFor(type));
        sim.Device.SetSerial(1234567);
    };
    deviceOfType(9);
    ASSERT_TRUE(w.ImportFile(file));
    ASSERT_EQ(w.StatusText->text(), "Конфигурация загружена из файла cfg70.vkf.");
    Select(w, "Системные настройки");
    const int writesBefore = WritesSeen(sim.Device);
    w.Messages.clear();
    ASSERT_NO_FATAL_FAILURE(ChangeAndApply(w));

    // Refused with the whole write's message; nothing reached the device.
    EXPECT_EQ(w.Messages, QStringList{"Произвести запись невозможно, так как тип подключенного\n"
                                      "прибора отличается от указанного в конфигурации!"});
    const QString refused = "Изменение не записано в прибор. Тип подключенного прибора (9) отличается от "
                            "указанного в конфигурации (70).";
    EXPECT_EQ(Status(w), refused.toStdString());
    EXPECT_TRUE(ShownWhole(w));
    EXPECT_TRUE(Logged(w, refused + " Оно осталось в конфигурации."));
    EXPECT_EQ(WritesSeen(sim.Device), writesBefore);
    EXPECT_TRUE(w.Main.ChangesUnsaved);
    EXPECT_TRUE(w.windowTitle().startsWith("cfg70.vkf *")) << w.windowTitle().toStdString();

    // The configuration's own device refuses the system record.
    deviceOfType(70);
    sim.Device.Faults.Tamper = [](const QByteArray& reply) {
        if (reply.size() > 5 && quint8(reply[3]) == CmdWriteParam && quint8(reply[4]) == 63)
            return SimFailureFrame(CmdWriteParam, 63, 0, TDeviceSimulator::AnswerRefused);
        return reply;
    };
    ASSERT_NO_FATAL_FAILURE(ChangeAndApply(w));
    // The records of the group settings that follow went in.
    EXPECT_EQ(Status(w), "Изменение записано в прибор не полностью. Прибор не принял: «Системная конф.»[0].");
    EXPECT_TRUE(ShownWhole(w));
    EXPECT_TRUE(Logged(w, "Прибор ответил «Неверный формат команды» на запрос «Запись параметра 'Системная "
                          "конф.'[0]»."));
    EXPECT_TRUE(Logged(w, "Изменение записано в прибор не полностью. Прибор принял: «Номер группы» (тип 97, "
                          "индекс 0), «Число групп» (тип 98, индекс 0), «Конфигурация каналов» (тип 64, индекс 0). "
                          "Прибор не принял: «Системная конф.» (тип 63, индекс 0) — «Неверный формат команды». "
                          "Изменение осталось в конфигурации."));
    EXPECT_TRUE(w.Main.ChangesUnsaved);
    EXPECT_TRUE(w.windowTitle().startsWith("cfg70.vkf *")) << w.windowTitle().toStdString();

    // Taken: said so, and nothing is left unsaved.
    sim.Device.Faults.Tamper = nullptr;
    ASSERT_NO_FATAL_FAILURE(ChangeAndApply(w));
    EXPECT_EQ(Status(w), "Изменение записано в прибор.");
    EXPECT_FALSE(w.Main.ChangesUnsaved);
    EXPECT_TRUE(w.windowTitle().startsWith("cfg70.vkf - ")) << w.windowTitle().toStdString();
}

// A configuration imported from its file in a fresh window, a device of its
// type with another serial number on the line: a user edited asks about
// that device before anything is written into it.  Answered No, the change
// stays pending; OK again writes it into that device.
TEST_F(SingleWrites, AFileImportedBeforeAnyReadAsksAboutTheDevice)
{
    ASSERT_TRUE(StartLargeWithAdministrator());
    const QString file = dir.path() + "/cfg70.vkf";
    {
        DialogWatcher dialogs;
        OpenConnected();
        ASSERT_TRUE(Read());
        ASSERT_TRUE(form->ExportFile(file));
        form.reset();
    }
    sim.Device.SetSerial(7654321);
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(w.ImportFile(file));
    TAccessEditFrm* editor = RenameFirstUser(w, Tree(), "Guard");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }, 2000));
    sim.Device.ClearLog();
    w.ActionOK->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w.Questions.isEmpty() && Idle(); }, 20000));
    Spin(30);
    EXPECT_EQ(w.Questions, QStringList{"Обнаружен прибор c серийным номером: 7654321\nОбновить конфигурацию?"});
    // Login (access code 123456), the type code, the serial number: nothing
    // written.
    const QList<QByteArray> asked{QByteArray::fromHex("D0080400" "0040E20100"), QByteArray::fromHex("D004070000"),
                                  QByteArray::fromHex("D004021100")};
    EXPECT_EQ(sim.Device.Requests(), asked);
    EXPECT_EQ(WritesSeen(sim.Device), 0);
    EXPECT_EQ(w.Main.LoadedSerial, 7654321u);
    EXPECT_TRUE(editor->Modified);
    EXPECT_TRUE(w.Main.ChangesUnsaved);

    // The device is the one answered about now: its user's three records go
    // in (name type 6, 17 bytes and a pad; record type 5, 14 bytes; mask
    // type 31, 2 bytes; index 1).
    sim.Device.ClearLog();
    w.Questions.clear();
    ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }, 2000));
    w.ActionOK->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle() && WritesSeen(sim.Device) >= 3; }, 20000));
    Spin(30);
    EXPECT_TRUE(w.Questions.isEmpty());
    QStringList writes;
    for (const QByteArray& r : sim.Device.Requests())
        if (quint8(r[2]) == CmdWriteParam)
            writes << QString(r.left(5).toHex().toUpper());
    EXPECT_EQ(writes, (QStringList{"D016010601", "D012010501", "D006011F01"}));
    EXPECT_EQ(Status(w), "Изменение записано в прибор.");
}

// A device that stops answering in the middle of a single write: the
// request left unanswered is named.
TEST_F(SingleWrites, ASilentDeviceIsNamedWithTheRequestItLeftUnanswered)
{
    ASSERT_TRUE(StartFamily(70));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    Select(w, "Системные настройки");
    w.Main.ResponseTimeout = 30;
    sim.Device.Faults.Tamper = [](const QByteArray& reply) {
        return reply.size() > 5 && quint8(reply[3]) == CmdWriteParam ? QByteArray() : reply;
    };
    w.Messages.clear();
    ASSERT_NO_FATAL_FAILURE(ChangeAndApply(w));
    EXPECT_EQ(w.Messages, QStringList{"Нет ответа от прибора. Сеанс связи будет завершен!"});
    const QString silent = "Изменение не записано в прибор. Нет ответа от прибора на запрос "
                           "«Запись параметра 'Системная конф.'[0]».";
    EXPECT_EQ(Status(w), silent.toStdString());
    EXPECT_TRUE(ShownWhole(w));
    EXPECT_TRUE(Logged(w, silent + " Оно осталось в конфигурации."));
    EXPECT_TRUE(w.Main.ChangesUnsaved);
}

// New configurations made offline: the small radio panel and the console
// write into the device connected (of their type) once it has been asked
// about (No first: nothing written, the change kept; then OK again), the
// 16-input panel keeps the change for the whole write and says so, asking
// nothing.
TEST_F(SingleWrites, WithoutADeviceReadEachFamilyDoesWhatItSays)
{
    struct Case
    {
        quint16 type;
        const char* node;
        bool written;
    };
    const Case cases[] = {{32, "Системные настройки", true}, {55, "Системные настройки", true},
                          {70, "Системные настройки", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(StartFamily(c.type));
        DialogWatcher dialogs;
        UserWindow& w = OpenConnected();
        w.Main.CreateDeviceItemClick(c.type);
        Spin(30);
        ASSERT_EQ(w.Main.DeviceInfo.Serial(), 0u);
        Select(w, c.node);
        const int writesBefore = WritesSeen(sim.Device);
        const int promptsBefore = w.CodePrompts;
        ASSERT_NO_FATAL_FAILURE(ChangeAndApply(w));
        if (c.written) {
            EXPECT_EQ(w.Questions, QStringList{"Обнаружен прибор c серийным номером: 1234567\nОбновить конфигурацию?"});
            EXPECT_EQ(Status(w), "Изменение не записано в прибор. Подключен прибор с другим серийным номером: "
                                 "1234567.");
            EXPECT_EQ(WritesSeen(sim.Device), writesBefore);
            EXPECT_TRUE(w.Main.ChangesUnsaved);
            ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }, 2000));
            w.ActionOK->trigger();
            ASSERT_TRUE(WaitUntil([&] { return Idle() && w.StatusText->text() != "Запись изменения в прибор..."; },
                                  20000));
            Spin(30);
            EXPECT_EQ(w.Questions.size(), 1);
            EXPECT_EQ(Status(w), "Изменение записано в прибор.") << w.Messages.join("|").toStdString();
            EXPECT_GT(WritesSeen(sim.Device), writesBefore);
            EXPECT_FALSE(w.Main.ChangesUnsaved);
        } else {
            EXPECT_EQ(Status(w), "Изменение внесено только в конфигурацию. Запишите её командой «Записать в "
                                 "прибор».");
            EXPECT_TRUE(ShownWhole(w));
            EXPECT_TRUE(Logged(w, "Изменение внесено в конфигурацию, в прибор не записано: конфигурация не "
                                  "прочитана из прибора. Запишите её командой «Записать в прибор»."));
            EXPECT_EQ(WritesSeen(sim.Device), writesBefore);
            EXPECT_EQ(w.CodePrompts, promptsBefore);
            EXPECT_TRUE(w.Main.ChangesUnsaved);
        }
        form.reset();
        sim.Stop();
    }
}
