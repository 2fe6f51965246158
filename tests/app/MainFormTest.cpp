/*
 * Drives the main window through its own members, with no user and no device, and checks what it
 * shows and the state its engine is left in. TestWindow records messages and questions and answers
 * from a queue. The Window fixture registers SmallPage under the class that type code 65 opens, so
 * most of its tests start with CreateDeviceItemClick(65) and then work on an 8-byte configuration
 * and a small tree. CheckedEditor and StatusPage take the editor's place to show when leaving a
 * node applies, reverts, is refused or stops an exchange. The tests fake a running exchange by
 * setting the idle flag to 0.
 */
#include "app/engine/ModelTable.h"
#include "app/engine/Settings.h"
#include "app/window/Application.h"
#include "app/window/MainForm.h"
#include "pages/SmallDialogs.h"
#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "pages/TreeNodes.h"
#include "support/Wait.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// A window whose dialogs answer from scripts.
struct TestWindow : TMainForm
{
    QStringList Messages;
    // Consumed from the front, one per question, so the order must be that in which the window
    // asks.
    std::deque<bool> Answers;
    QStringList Questions;
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString& text) override
    {
        // The question is recorded before the answer is looked up, so a test can check its text
        // even when no answer was scripted. An empty queue means No.
        Questions << text;
        if (Answers.empty())
            return false;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    std::optional<QString> AskAccessCode() override { return std::nullopt; }
};

// A small page: one table of two 4-byte records and a tree of two nodes.
const TConfigLayout kLayout = {8, {{5, 2, 4, 0, -1}}};

// Its layout must outlive the page, since the base class gets a pointer to it; kLayout is static
// for that reason.
struct SmallPage : TCommForm
{
    explicit SmallPage(TSessionEngine* m) : TCommForm(m, &kLayout) {}
    void BuildTree(QTreeWidget* tree) override
    {
        // The children are added as 2, then 1, so that "<1> x" coming first in the finished tree
        // proves the window sorted them and did not just keep the order of insertion.
        QTreeWidgetItem* root = AddNode(tree, nullptr, "Пользователи", KindList, 10);
        for (int s : {1, 0})
            AddNode(tree, root, NumberedText(s + 1, "x"), KindUser, 10, s);
        root->setExpanded(true);
    }
    // The count of 3 serves as a trace: finding it in DeviceInfo afterwards shows that creating a
    // configuration ran the page's defaults.
    void InitDefaults() override { Main()->DeviceInfo.SetInputCount(3); }
};

// An editor that refuses the value "bad".
struct CheckedEditor : TEditForm
{
    using TEditForm::TEditForm;
    // What the editor holds now, as against stored, which is the value last applied. Tests set
    // Modified by hand, as assigning value does not.
    QString value = "ok";
    QString stored;
    int reverts = 0;
    void Apply() override
    {
        // ParamError does not return: it leaves Apply by an exception, so a refused value never
        // reaches stored and Modified stays set.
        if (value == "bad")
            ParamError("Значение", "Неверное значение!");
        stored = value;
        Modified = false;
    }
    void Revert() override
    {
        // Counted so that tests can tell a revert from an Apply that merely failed; both leave
        // stored as it was.
        ++reverts;
        value = stored;
        Modified = false;
    }
};

struct Window : ::testing::Test
{
    QTemporaryDir dir;
    std::unique_ptr<TestWindow> form;
    Window()
    {
        // The settings path and the page class have to be in place before the window is built and
        // a device is created, so the tests work on a temporary file and on SmallPage.
        UseSettingsFile(dir.path() + "/settings.ini");
        TModelTable::RegisterPageClass("TVarskXeb", [](TSessionEngine* m) { return new SmallPage(m); });
        form = std::make_unique<TestWindow>();
        form->Main.Timer2.stop();
    }
    ~Window() override
    {
        // The window goes first, while the temporary settings file and the registered class are
        // still in force. The directory itself is removed later, when the members are destroyed.
        form.reset();
        TModelTable::RegisterPageClass("TVarskXeb", nullptr);
        UseSettingsFile(QString());
    }
};
}  // namespace

TEST_F(Window, TitleMenusModesAndLogPane)
{
    EXPECT_EQ(form->windowTitle(), "Tovrin Fyx ПО - Конфигурирование объектового прибора");
    QStringList menus;
    for (QAction* a : form->menuBar()->actions())
        menus << a->text().remove('&');
    EXPECT_EQ(menus, (QStringList{"Конфигурация", "Правка", "Связь", "?"}));
    ASSERT_EQ(form->SelectCombo->count(), 3);
    EXPECT_EQ(form->SelectCombo->itemText(1), "Обновление ПО\\Инициализация");
    EXPECT_FALSE(form->Panel3->isVisibleTo(form.get()));
    EXPECT_EQ(form->ActionLoadFromFile->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_EQ(form->ActionSaveToDevice->text().remove('&'), "Записать в прибор");
    EXPECT_FALSE(form->ActionSaveToFile->isEnabled());
    EXPECT_FALSE(form->ActionApplyClose->isVisible());
    QStringList models;
    for (QAction* a : form->C1->actions())
        if (!a->isSeparator())
            models << a->text();
    EXPECT_EQ(models.first(), "Zuk (ид 64)");
    EXPECT_EQ(models.last(), "Переход 485-Ethernet");

    // The flag is set before the second window is constructed, because the log panel's visibility
    // is checked straight after construction. It is global, so it is cleared again for the tests
    // that follow.
    DebugFlag = true;
    TestWindow debug;
    debug.Main.Timer2.stop();
    EXPECT_TRUE(debug.Panel3->isVisibleTo(&debug));
    EXPECT_TRUE(debug.Main.LogShown);
    DebugFlag = false;
}

TEST_F(Window, NewConfigurationBuildsTheSortedTree)
{
    form->Main.CreateDeviceItemClick(65);
    QTreeWidget* tree = form->TreeView1();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "<1> x");
    EXPECT_EQ(form->NamePanel->text(), "Tovrin Xeb 160 <0000000000>");
    EXPECT_EQ(form->Main.DeviceInfo.InputCount(), 3);
}

TEST_F(Window, FileRoundTripAndFailedImportsChangeNothing)
{
    form->Main.CreateDeviceItemClick(65);
    auto* page = dynamic_cast<SmallPage*>(form->Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    // Eight different bytes, 0x10 to 0x17, fill both 4-byte records, so a shifted or shortened
    // block would show at one of its ends.
    for (int i = 0; i < 8; ++i)
        page->ConfigBlock[size_t(i)] = quint8(0x10 + i);
    form->Main.DeviceInfo.SetSerial(4242);
    const QString path = dir.path() + "/a.vkf";
    ASSERT_TRUE(form->ExportFile(path));

    // Broken files: nothing changes.
    const QByteArray whole = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Each broken file is a full copy with one defect. The short one has 10 bytes and so ends just
    // before offset 10, the byte changed here; the cut one lacks its last 3 bytes.
    QByteArray wrongVersion = whole;
    wrongVersion[10] = 3;
    QByteArray foreign = whole;
    foreign[0] = 'X';
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    for (const Case& c : {Case{"short.vkf", QByteArray(10, 'V')}, Case{"cut.vkf", whole.left(whole.size() - 3)},
                          Case{"foreign.vkf", foreign}, Case{"version.vkf", wrongVersion}}) {
        const QString bad = dir.path() + "/" + c.name;
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // Cleared for each case, so that the message of the previous file cannot satisfy the
        // check.
        form->Messages.clear();
        EXPECT_FALSE(form->ImportFile(bad));
        EXPECT_EQ(form->Messages.last(), "Не удалось загрузить конфигурацию из файла:\n'" + bad + "'!");
        // Comparing the pointer shows that the page was not even replaced by an equal one; the
        // byte and the serial number show that it was not partly overwritten.
        EXPECT_EQ(form->Main.CurrentPage(), page) << c.name;
        EXPECT_EQ(page->ConfigBlock[0], 0x10);
        EXPECT_EQ(form->Main.DeviceInfo.Serial(), 4242u);
    }

    // Serial and first byte are spoiled first, so the values found after the import can only come
    // from the file.
    form->Main.DeviceInfo.SetSerial(1);
    page->ConfigBlock[0] = 0;
    ASSERT_TRUE(form->ImportFile(path));
    // The page is fetched again because an import may put a new one in place; the old pointer is
    // not used from here on.
    auto* loaded = dynamic_cast<SmallPage*>(form->Main.CurrentPage());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->ConfigBlock[0], 0x10);
    EXPECT_EQ(loaded->ConfigBlock[7], 0x17);
    EXPECT_EQ(form->Main.DeviceInfo.Serial(), 4242u);
    EXPECT_EQ(form->Main.DeviceInfo.TypeCode(), 65);
    EXPECT_EQ(form->NamePanel->text(), "Tovrin Xeb 160 <0000004242>");
    EXPECT_EQ(form->TreeView1()->topLevelItemCount(), 1);
}

TEST_F(Window, LeavingAModifiedEditorAsksAndAppliesOrDrops)
{
    form->Main.CreateDeviceItemClick(65);
    QTreeWidget* tree = form->TreeView1();
    auto* editor = new CheckedEditor(dynamic_cast<TCommForm*>(form->Main.CurrentPage()));
    form->ShowEditor(editor);
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));

    editor->value = "new";
    editor->Modified = true;
    form->Answers = {true};
    EXPECT_TRUE(form->TreeView1Changing());
    EXPECT_EQ(form->Questions.last(), "Имеются несохраненные изменения конфигурации. Применить?");
    EXPECT_EQ(editor->stored, "new");

    // A refused value: Yes stays on the node, No reverts and moves on.
    editor->value = "bad";
    editor->Modified = true;
    // Two answers for two questions: the first agrees to apply, the second answers the error that
    // Apply raises. The editor is still modified afterwards, so the next attempt goes through both
    // questions again.
    form->Answers = {true, true};
    EXPECT_FALSE(form->TreeView1Changing());
    EXPECT_TRUE(form->Questions.last().startsWith("Ошибка параметра 'Значение':\nНеверное значение!\nНажмите кнопку 'Да'"));
    form->Answers = {true, false};
    EXPECT_TRUE(form->TreeView1Changing());
    // Revert has put value back to "new", the value applied in the first step.
    EXPECT_EQ(editor->reverts, 1);
    EXPECT_EQ(editor->stored, "new");

    // No: the change is dropped without asking further; the editor holds it
    // no more, so nothing later applies it.
    editor->value = "other";
    editor->Modified = true;
    form->Answers = {false};
    EXPECT_TRUE(form->TreeView1Changing());
    EXPECT_EQ(editor->stored, "new");
    EXPECT_EQ(editor->reverts, 2);
    EXPECT_FALSE(editor->Modified);

    // A transfer running: moving is refused.
    form->Main.SetIdleFlag(0);
    // The editor is unmodified here, so the refusal comes from the idle flag alone and no answer
    // is needed.
    EXPECT_FALSE(form->TreeView1Changing());
    form->Main.SetIdleFlag(1);
}

TEST_F(Window, OkAndCancelFollowTheEditor)
{
    form->Main.CreateDeviceItemClick(65);
    auto* editor = new CheckedEditor(dynamic_cast<TCommForm*>(form->Main.CurrentPage()));
    form->ShowEditor(editor);
    // Modified is a plain field that announces nothing, so the event loop gets time to run before
    // the state of the actions is read, here and after the change below.
    Spin(200);
    EXPECT_FALSE(form->ActionOK->isEnabled());
    EXPECT_FALSE(form->ActionCancel->isEnabled());
    editor->Modified = true;
    editor->value = "bad";
    Spin(200);
    EXPECT_TRUE(form->ActionOK->isEnabled());
    form->Answers = {false};
    form->ActionOKExecute();
    EXPECT_EQ(editor->reverts, 1);
}

TEST_F(Window, HelpContexts)
{
    form->Main.CreateDeviceItemClick(65);
    form->show();
    QTreeWidget* tree = form->TreeView1();
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->setFocus();
    // Focus arrives through the event loop and needs a shown window, hence the wait before the
    // context is asked for.
    ASSERT_TRUE(WaitUntil([&] { return tree->hasFocus(); }, 1000));
    EXPECT_EQ(form->HelpContextForFocus(), 48);  // image 10
    // Only the picture changes, from 10 to 14, and the context goes from 48 to 81: for the tree it
    // follows the node's image, not its text or place.
    SetImageIndex(tree->topLevelItem(0), 14);
    EXPECT_EQ(form->HelpContextForFocus(), 81);
    form->ControlView()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return form->ControlView()->hasFocus(); }, 1000));
    EXPECT_EQ(form->HelpContextForFocus(), 34);
}

TEST_F(Window, ClosingStopsTheExchangeAndStoresTheFirmwareFolder)
{
    form->Main.AccessCode = 5;
    // The engine is made to look busy, with an entry in each queue, so that the empty queues and
    // the idle flag of 1 below are the work of close().
    form->Main.SetIdleFlag(0);
    form->Main.QueueReadParam(5, 0);
    form->Main.ControlQueue.Append("x");
    form->close();
    EXPECT_TRUE(form->Main.ConfigQueue.IsEmpty());
    EXPECT_TRUE(form->Main.ControlQueue.IsEmpty());
    EXPECT_EQ(form->Main.IdleFlag(), 1);
    auto settings = OpenSettings();
    EXPECT_EQ(settings->value("Config/FirmwareDir").toString(), form->FirmwareDir);
    EXPECT_TRUE(form->FirmwareDir.endsWith("/Firmware"));
}

TEST_F(Window, ScreenshotOfTheWindow)
{
    form->Main.CreateDeviceItemClick(65);
    form->resize(900, 600);
    form->show();
    Spin(50);
    const QImage shot = form->grab().toImage();
    // The grabbed image is measured in device pixels, so the logical size is scaled by the ratio
    // before comparing.
    ASSERT_EQ(shot.size(), QSize(900, 600) * shot.devicePixelRatio());
    // The tree's first row shows its node's picture: the pixels at the
    // picture's place are those of the users' picture.
    QTreeWidget* tree = form->TreeView1();
    QTreeWidgetItem* first = tree->topLevelItem(0);
    ASSERT_NE(first, nullptr);
    // The rectangle is in viewport coordinates, so the row has to be grabbed from the viewport and
    // not from the tree, whose frame would shift it.
    const QRect row = tree->visualItemRect(first);
    const QImage rowShot = tree->viewport()->grab(row).toImage();
    const QImage picture =
        TreeImage(ImageIndex(first)).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage shown = rowShot.convertToFormat(QImage::Format_ARGB32);
    // Somewhere in the row every opaque pixel of the picture is on screen.
    const auto drawnAt = [&](int left, int top) {
        // Pixels that are not fully opaque are skipped, since on screen they are blended with the
        // row's background.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (qAlpha(picture.pixel(x, y)) == 255 && shown.pixel(left + x, top + y) != picture.pixel(x, y))
                    return false;
        return true;
    };
    // Every offset at which a 16 by 16 square fits is tried; a row 18 pixels high gives tops 0 to
    // 2. Exactly one match is wanted: none means the picture is absent, while several would mean
    // it is too plain to prove anything.
    int matching = 0;
    for (int top = 0; top + 16 <= shown.height(); ++top)
        for (int left = 0; left + 16 <= shown.width(); ++left)
            matching += drawnAt(left, top) ? 1 : 0;
    EXPECT_EQ(matching, 1);
    const QString out = qEnvironmentVariable("FYX_SCREENSHOT");
    if (!out.isEmpty())
        shot.save(out);
}

TEST(Application, AnExceptionReachingTheTopShowsItsText)
{
    QString shown;
    const auto show = [&](const QString& t) { shown = t; };
    // The lambda only throws, so its return type must be written out; it would otherwise be
    // deduced as void.
    EXPECT_FALSE(NotifyGuarded([]() -> bool { throw TEditError("Ошибка параметра 'A':\nB"); }, show));
    EXPECT_EQ(shown, "Ошибка параметра 'A':\nB");
    EXPECT_FALSE(NotifyGuarded([]() -> bool { throw std::runtime_error("disk full"); }, show));
    EXPECT_EQ(shown, "disk full");
    EXPECT_TRUE(NotifyGuarded([] { return true; }, show));
}

namespace {
struct StatusPage : TEditForm
{
    using TEditForm::TEditForm;
    bool IsStatusPage() const override { return true; }
};
}  // namespace

TEST_F(Window, LeavingAStatusPageStopsItsPolling)
{
    form->Main.CreateDeviceItemClick(65);
    QTreeWidget* tree = form->TreeView1();
    tree->setCurrentItem(tree->topLevelItem(0));
    // A plain editor titled like a status page is no status page.
    auto* plain = new TEditForm(dynamic_cast<TCommForm*>(form->Main.CurrentPage()));
    plain->setWindowTitle("StatForm");
    form->ShowEditor(plain);
    form->Main.SetIdleFlag(0);
    EXPECT_FALSE(form->TreeView1Changing());  // an exchange runs

    form->ShowEditor(new StatusPage(dynamic_cast<TCommForm*>(form->Main.CurrentPage())));
    // The idle flag is still 0 from the step above. With the same flag a plain editor was refused,
    // but a status page may be left: the exchange is stopped, the flag returns to 1 and the queued
    // command is dropped.
    form->Main.QueueCommand(13, 4, 0x80);
    EXPECT_TRUE(form->TreeView1Changing());
    EXPECT_EQ(form->Main.IdleFlag(), 1);
    EXPECT_TRUE(form->Main.ConfigQueue.IsEmpty());
}

TEST_F(Window, KeyReadAsksForTheUserTheNodeStandsFor)
{
    form->Main.CreateDeviceItemClick(65);
    form->Main.AccessCode = 1;
    QTreeWidget* tree = form->TreeView1();
    // Under a partition's group the second sibling may be user 5.
    QTreeWidgetItem* group = AddNode(tree, nullptr, "Пользователи", KindList, 10);
    AddNode(tree, group, "<2> a", KindUser, 10, 2);
    // The node is second in its group but carries number 5, so taking the user from its position
    // would give 2 and fail the check below.
    QTreeWidgetItem* user5 = AddNode(tree, group, "<5> b", KindUser, 10, 5);
    tree->setCurrentItem(user5);
    form->ActionDoReadKeyExecute();
    ASSERT_NE(form->ProgressForm, nullptr);
    EXPECT_EQ(form->ProgressForm->UserNumber(), 5);
    EXPECT_EQ(form->ProgressForm->windowTitle(), "Приготовьтесь приложить ключ...");
    EXPECT_EQ(form->ProgressForm->Timer1.interval(), 1000);
    // Closing ends the key read: the window lets go of the form and nothing stays queued, so
    // ProgressForm must not be used after this.
    form->ProgressForm->close();
    EXPECT_EQ(form->ProgressForm, nullptr);
    EXPECT_TRUE(form->Main.ConfigQueue.IsEmpty());
}
