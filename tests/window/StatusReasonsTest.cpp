// A failed step says why in the status line: a whole write asked for outside
// the configuration mode is refused at once with its reason; a link's error
// goes when another link is chosen.  The import and export dialogs open at
// the folder of the configuration file used last.

#include "app/window/Application.h"
#include "connection/ProfilesForm.h"
#include "connection/RemoteProfile.h"
#include "editors/TimerForm.h"
#include "protocol/Request.h"
#include "window/WindowSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

namespace {
int WritesSeen(const TDeviceSimulator& device)
{
    int writes = 0;
    for (const QByteArray& frame : device.Frames)
        if (frame.size() > 3 && (quint8(frame[3]) == CmdWriteParam || quint8(frame[3]) == CmdWriteList))
            ++writes;
    return writes;
}

// Chooses a line of a list with the keyboard, as a user does.
void Choose(QComboBox* list, const QString& text)
{
    list->setFocus();
    const int target = list->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < target; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentText(), text);
    Spin(20);
}

// The directory of the file dialog the action opens (closed unanswered).
QString DialogDirectory(QAction* action)
{
    QString shown;
    bool looked = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || looked)
            return;
        looked = true;
        shown = dialog->directory().absolutePath();
        dialog->reject();
    });
    timer.start();
    action->trigger();
    EXPECT_TRUE(looked);
    return shown;
}

// Opens the file through the import dialog: its name typed, "Открыть".
void ImportThroughTheDialog(UserWindow& w, const QString& file)
{
    bool done = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || done)
            return;
        done = true;
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText(file);
        QTest::keyClick(name, Qt::Key_Return);
    });
    timer.start();
    w.ActionLoadFromFile->trigger();
    EXPECT_TRUE(done);
}
}  // namespace

TEST_F(SimWindowFixture, AWholeWriteFromTheDeviceStateViewIsRefusedWithItsReason)
{
    ASSERT_TRUE(Start(54));
    DialogWatcher watcher;
    UserWindow& w = OpenConnected<BoxWindow>();
    ASSERT_TRUE(Read());
    ASSERT_EQ(w.StatusText->text(), "Конфигурация прочитана из прибора.");
    const int writesBefore = WritesSeen(sim.Device);

    for (const QString& mode : {QString("Состояние прибора"), QString("Обновление ПО\\Инициализация")}) {
        SCOPED_TRACE(mode.toStdString());
        Choose(w.SelectCombo, mode);
        w.Messages.clear();
        ASSERT_TRUE(w.ActionSaveToDevice->isEnabled());
        w.ActionSaveToDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1 && !w.Main.IsBusy(); }, 20000));
        Spin(50);
        // Said at once, in words the user acts on; nothing was written.
        ASSERT_EQ(w.Messages.size(), 1);
        EXPECT_TRUE(w.Messages[0].contains("\"Конфигурация\"")) << w.Messages[0].toStdString();
        // The line shows whole what it says: the reason with it where it
        // fits, otherwise what failed, the reason in the line's hint.
        EXPECT_LE(w.StatusText->sizeHint().width(), w.StatusText->width());
        const QString said = w.StatusText->text() == "Запись не выполнена." ? w.StatusText->toolTip()
                                                                             : w.StatusText->text();
        EXPECT_TRUE(said.startsWith("Запись не выполнена: Запись в прибор выполняется из режима"))
            << w.StatusText->text().toStdString() << " | " << w.StatusText->toolTip().toStdString();
        EXPECT_EQ(WritesSeen(sim.Device), writesBefore);
        EXPECT_TRUE(w.Main.ConfigQueue.IsEmpty());
    }

    // In a window too narrow for the reason the line says what failed, and
    // shows that whole; the reason is the line's hint (and was in the box).
    w.resize(800, 600);
    Spin(50);
    Choose(w.SelectCombo, "Состояние прибора");
    w.Messages.clear();
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1 && !w.Main.IsBusy(); }, 20000));
    Spin(50);
    ASSERT_EQ(w.Messages.size(), 1);
    EXPECT_EQ(w.StatusText->text(), "Запись не выполнена.");
    EXPECT_LE(w.StatusText->sizeHint().width(), w.StatusText->width());
    EXPECT_EQ(w.StatusText->toolTip(), "Запись не выполнена: " + QString(w.Messages[0]).replace('\n', ' '));

    // From the configuration the same write goes through.
    Choose(w.SelectCombo, "Конфигурация");
    w.Messages.clear();
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1 && !w.Main.IsBusy(); }, 60000));
    Spin(20);
    EXPECT_EQ(w.StatusText->text(), "Конфигурация записана в прибор.") << w.Messages.join("|").toStdString();
    EXPECT_GT(WritesSeen(sim.Device), writesBefore);
}

TEST_F(WindowFixture, AFailedPortsErrorGoesWhenAReceiverNetworkIsChosen)
{
    {
        // The direct profile's port leads nowhere.
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM1", dir.path() + "/no-such-port");
        settings->sync();
    }
    UserWindow& w = Open();
    TNetworkBar* bar = w.NetworkBar;
    TRemoteInfo head = NetworkProfile::BuiltInHeader();
    head.LinkKind = LinkIp;
    head.Port = 0;
    // The places folder is the test program's: the profile goes with this test.
    const QString profile = NetworkProfile::ProfilePath(w.PlacesDir, "Приемник");
    const auto removeProfile = qScopeGuard([&profile] { QFile::remove(profile); });
    NetworkProfile::Write(profile, NetworkProfile::Build(head, {}, false));
    {
        TProfilesForm refill(&w, *bar->ConnectForm());
    }
    Choose(bar->ConnectionList, "Прямое COM подключение");
    ASSERT_EQ(w.Main.PortState, TLinkState::Error);
    ASSERT_TRUE(w.StatusText->text().contains("COM1")) << w.StatusText->text().toStdString();
    ASSERT_EQ(w.ComStatePanel->text(), "Ошибка");

    Choose(bar->ConnectionList, "Приемник");
    Q_EMIT bar->ConnectionList->activated(bar->ConnectionList->currentIndex());
    Spin(30);
    ASSERT_EQ(w.Main.PortName, "IP");
    // Whatever the receiver's link says now (nothing listens here), the
    // port's error is gone.
    EXPECT_FALSE(w.Main.LastPortError.contains("COM1")) << w.Main.LastPortError.toStdString();
    EXPECT_FALSE(w.StatusText->text().contains("COM1")) << w.StatusText->text().toStdString();
    EXPECT_FALSE(w.ComStatePanel->toolTip().contains("COM1"));

    // Back on the direct profile the port fails again and says so.
    Choose(bar->ConnectionList, "Прямое COM подключение");
    Q_EMIT bar->ConnectionList->activated(bar->ConnectionList->currentIndex());
    Spin(30);
    EXPECT_TRUE(w.StatusText->text().contains("COM1")) << w.StatusText->text().toStdString();
}

TEST_F(WindowFixture, TheFileDialogsOpenAtTheFolderOfTheLastConfigurationFile)
{
    InstallStandardDialogTexts();
    UserWindow& w = Open();
    // Not at the process's folder, even before any file was used.
    const QString start = DialogDirectory(w.ActionLoadFromFile);
    EXPECT_NE(start, QDir::currentPath());
    EXPECT_TRUE(QFileInfo(start).isDir()) << start.toStdString();

    // A configuration exported into one folder...
    QDir(dir.path()).mkpath("Объекты/Склад");
    const QString folder = QDir(dir.path() + "/Объекты/Склад").absolutePath();
    w.Main.CreateDeviceItemClick(54);
    ASSERT_TRUE(w.ExportFile(folder + "/Склад.vkf"));
    EXPECT_EQ(DialogDirectory(w.ActionLoadFromFile), folder);
    EXPECT_EQ(DialogDirectory(w.ActionSaveToFile), folder);

    // ...a file imported through the dialog from another one...
    QDir(dir.path()).mkpath("Другие");
    const QString other = QDir(dir.path() + "/Другие").absolutePath();
    ASSERT_TRUE(QFile::copy(folder + "/Склад.vkf", other + "/Копия.vkf"));
    ImportThroughTheDialog(w, other + "/Копия.vkf");
    ASSERT_TRUE(w.windowTitle().startsWith("Копия.vkf")) << w.windowTitle().toStdString();
    EXPECT_EQ(DialogDirectory(w.ActionSaveToFile), other);

    // ...and the window started again opens there too (the settings keep it).
    form.reset();
    UserWindow& again = Open();
    EXPECT_EQ(DialogDirectory(again.ActionLoadFromFile), other);
    EXPECT_EQ(OpenSettings()->value("Config/CfgFileDir").toString(), other);
}

// A whole write that stops at the editor's wrong value says which value.
TEST_F(SimWindowFixture, AWriteStoppedByAWrongValueInTheEditorSaysWhichValue)
{
    ASSERT_TRUE(Start(54));
    DialogWatcher watcher;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    QTreeWidgetItem* timers = ChildNode(Tree(), nullptr, "Таймеры");
    ASSERT_TRUE(timers && timers->childCount() > 0);
    timers->setExpanded(true);
    ClickNode(Tree(), timers->child(0));
    Spin(30);
    auto* timer = dynamic_cast<TTimerForm*>(w.ShownEditor());
    ASSERT_TRUE(timer);
    if (!timer->ActivityCBox1->isChecked())
        QTest::mouseClick(timer->ActivityCBox1, Qt::LeftButton, {}, QPoint(4, timer->ActivityCBox1->height() / 2));
    ASSERT_TRUE(timer->DateEdit->isVisible());
    timer->DateEdit->setFocus();
    timer->DateEdit->selectAll();
    QTest::keyClicks(timer->DateEdit, "45");
    ASSERT_TRUE(timer->Modified);

    sim.Device.ClearLog();
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1 && !w.Main.IsBusy(); }, 20000));
    Spin(20);
    ASSERT_EQ(w.Questions.size(), 1);
    EXPECT_TRUE(w.StatusText->text().startsWith("Запись не выполнена: Ошибка параметра")) << w.StatusText->text().toStdString();
    EXPECT_TRUE(w.StatusText->text().contains("Дата")) << w.StatusText->text().toStdString();
    EXPECT_EQ(WritesSeen(sim.Device), 0);
    // (The field left with a right value: leaving it checks it.)
    if (auto* shown = dynamic_cast<TTimerForm*>(w.ShownEditor())) {
        shown->DateEdit->setText("1");
        Tree()->setFocus();
        Spin(20);
    }
}

// The access code prompt closed without a code: the status line says so.
struct CodeDialogWindow : UserWindow
{
    std::optional<QString> AskAccessCode() override
    {
        ++CodePrompts;
        return TMainForm::AskAccessCode();
    }
};

TEST_F(SimWindowFixture, AReadWithoutTheAccessCodeSaysSo)
{
    ASSERT_TRUE(Start(54));
    DialogWatcher watcher;
    form = std::make_unique<CodeDialogWindow>();
    form->Main.Timer2.stop();
    form->show();
    form->NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
    UserWindow& w = *form;
    ASSERT_TRUE(Read(20000));
    EXPECT_EQ(w.CodePrompts, 1);
    EXPECT_EQ(w.StatusText->text(), "Чтение не выполнено: Код доступа не введён.");
}
