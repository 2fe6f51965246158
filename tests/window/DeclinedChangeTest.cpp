// A change of "Системные настройки" declined with "Нет" (or Escape) on the
// way to the device's state stays out of the configuration and the device:
// the state panel's polls write nothing, no write is left running, and the
// editor shows the configuration's value again when the user comes back.
// Two things keep it so, each pinned on its own: the answer drops the change
// from the editor at once (before the state panel that polls as it opens has
// taken the editor's place), and a state poll's session never applies an
// editor's pending change.

#include "models/compact/StatistDetail.h"
#include "models/older/StatWuzForm.h"
#include "protocol/Request.h"
#include "window/FamilyWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {
const QString kUnsaved = "Имеются несохраненные изменения конфигурации. Применить?";

// Every question comes up in the window's own box.
struct QuestionBoxWindow : UserWindow
{
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        return TMainForm::AskYesNo(text);
    }
};

// The access-code prompt, with what the window showed when it came up.
struct CodePromptWindow : QuestionBoxWindow
{
    std::function<void()> OnCodePrompt;
    std::optional<QString> AskAccessCode() override
    {
        if (OnCodePrompt)
            OnCodePrompt();
        return QuestionBoxWindow::AskAccessCode();
    }
};

// How the user says no to the box.
enum class TNo { Button, Escape };

// Answers each question box that opens with its "Нет" button or Escape,
// after noting its text.
struct NoSayer
{
    QTimer timer;
    QStringList texts;
    QPointer<QMessageBox> answered;
    explicit NoSayer(TNo how)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, how] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == answered)
                return;
            answered = box;
            texts << box->text();
            if (how == TNo::Escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        timer.start();
    }
};

struct DeclinedChange : FamilyWindowFixture
{
    void Select(const QString& text)
    {
        QTreeWidgetItem* node = ChildNode(Tree(), nullptr, text);
        ASSERT_NE(node, nullptr) << text.toStdString();
        ClickNode(Tree(), node);
        ASSERT_TRUE(WaitUntil([&] { return form->ShownEditor() != nullptr; }, 20000));
    }
    // The first counter of the shown editor that can go one up.
    QSpinBox* Counter()
    {
        if (!form->ShownEditor())
            return nullptr;
        for (QSpinBox* box : form->ShownEditor()->findChildren<QSpinBox*>())
            if (box->isVisible() && box->isEnabled() && !box->isReadOnly() && box->value() < box->maximum())
                return box;
        return nullptr;
    }
    // Changes the system settings by a key in a counter, without OK; the
    // value before the change.
    int ChangeSystemSettings()
    {
        Select("Системные настройки");
        QSpinBox* box = Counter();
        EXPECT_NE(box, nullptr);
        if (!box)
            return -1;
        const int before = box->value();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(box->value(), before + 1);
        EXPECT_TRUE(WaitUntil([&] { return form->ShownEditor() && form->ShownEditor()->Modified; }, 2000));
        return before;
    }
    // The device's state queries (command 13) and writes (commands 1 and 10).
    int Count(std::initializer_list<quint8> commands)
    {
        int n = 0;
        for (const QByteArray& r : sim.Device.Requests())
            if (r.size() > 2 && std::find(commands.begin(), commands.end(), quint8(r[2])) != commands.end())
                ++n;
        return n;
    }
    int StateQueries() { return Count({CmdReadState}); }
    int Writes() { return Count({CmdWriteParam, CmdWriteList}); }
    bool Marked() { return form->windowTitle().contains(" * - "); }
    // The state panel has polled the device twice: its first poll (the
    // session, the identity) and the one after.
    void ExpectPollsWithoutWrites()
    {
        ASSERT_TRUE(WaitUntil([&] { return StateQueries() >= 2; }, 20000));
        Spin(50);
        EXPECT_EQ(Writes(), 0) << sim.Device.Requests().size();
        EXPECT_FALSE(form->Main.SingleWriteRuns());
        EXPECT_NE(form->StatusText->text(), "Запись изменения в прибор...");
        EXPECT_FALSE(form->Main.ChangesUnsaved);
        EXPECT_FALSE(Marked()) << form->windowTitle().toStdString();
    }
};
}  // namespace

// On each panel with a state node in its tree, "Нет" and Escape alike: the
// panel opens and polls, and the change reaches neither the device nor the
// configuration.
TEST_F(DeclinedChange, OnTheWayToTheStateNodeNothingIsWritten)
{
    for (const quint16 type : {68, 67, 14}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(StartFamily(type));
        UserWindow& w = OpenConnected<QuestionBoxWindow>();
        ASSERT_TRUE(Read());
        auto* page = dynamic_cast<TCommForm*>(w.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        const std::vector<quint8> image = page->ConfigBlock;
        for (const TNo how : {TNo::Button, TNo::Escape}) {
            SCOPED_TRACE(how == TNo::Escape ? "Escape" : "Нет");
            const int before = ChangeSystemSettings();
            ASSERT_GE(before, 0);
            sim.Device.ClearLog();
            {
                NoSayer no(how);
                Select("Состояние прибора");
                ASSERT_TRUE(w.ShownEditor()->IsStatusPage());
                ASSERT_NO_FATAL_FAILURE(ExpectPollsWithoutWrites());
                EXPECT_EQ(no.texts, QStringList{kUnsaved});
            }
            EXPECT_EQ(page->ConfigBlock, image);
            // Back in the system settings: the configuration's value.
            Select("Системные настройки");
            ASSERT_NE(Counter(), nullptr);
            EXPECT_EQ(Counter()->value(), before);
            EXPECT_FALSE(w.ShownEditor()->Modified);
        }
        form.reset();
        sim.Stop();
    }
}

// The mode selector's "Состояние прибора" asks the same question: "Нет"
// keeps the change out, and the state view's polls write nothing.  (Here
// the editor closes before the state view's panel opens and polls.)
TEST_F(DeclinedChange, OnTheWayToTheStateViewNothingIsWritten)
{
    ASSERT_TRUE(StartFamily(68));
    UserWindow& w = OpenConnected<QuestionBoxWindow>();
    ASSERT_TRUE(Read());
    auto* page = dynamic_cast<TCommForm*>(w.Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    const std::vector<quint8> image = page->ConfigBlock;
    const int before = ChangeSystemSettings();
    ASSERT_GE(before, 0);
    sim.Device.ClearLog();
    {
        NoSayer no(TNo::Button);
        w.SelectCombo->setFocus();
        QTest::keyClick(w.SelectCombo, Qt::Key_End);
        ASSERT_EQ(w.SelectCombo->currentIndex(), 2);
        EXPECT_EQ(no.texts, QStringList{kUnsaved});
        ASSERT_TRUE(WaitUntil([&] { return w.ShownEditor() && w.ShownEditor()->IsStatusPage(); }, 20000));
        ASSERT_NO_FATAL_FAILURE(ExpectPollsWithoutWrites());
    }
    w.SelectCombo->setFocus();
    QTest::keyClick(w.SelectCombo, Qt::Key_Home);
    ASSERT_EQ(w.SelectCombo->currentIndex(), 0);
    EXPECT_EQ(w.Main.CurrentPage(), page);
    EXPECT_EQ(page->ConfigBlock, image);
    Select("Системные настройки");
    ASSERT_NE(Counter(), nullptr);
    EXPECT_EQ(Counter()->value(), before);
}

// The panel whose first poll goes out as it opens (type 14): with the access
// code forgotten, that poll asks for it while the system settings editor is
// still shown behind the prompt.  By then "Нет" or Escape has dropped the
// change: the editor shows the configuration's value, unmarked.
TEST_F(DeclinedChange, TheAnswerDropsTheChangeBeforeTheStatePanelPolls)
{
    ASSERT_TRUE(StartFamily(14));
    auto& w = static_cast<CodePromptWindow&>(OpenConnected<CodePromptWindow>());
    ASSERT_TRUE(Read());
    for (const TNo how : {TNo::Button, TNo::Escape}) {
        SCOPED_TRACE(how == TNo::Escape ? "Escape" : "Нет");
        const int before = ChangeSystemSettings();
        ASSERT_GE(before, 0);
        QPointer<TEditForm> editor = w.ShownEditor();
        QPointer<QSpinBox> counter = Counter();
        int prompts = 0;
        w.OnCodePrompt = [&] {
            ++prompts;
            ASSERT_EQ(w.ShownEditor(), editor.data());
            ASSERT_FALSE(editor.isNull());
            EXPECT_FALSE(editor->Modified);
            ASSERT_FALSE(counter.isNull());
            EXPECT_EQ(counter->value(), before);
        };
        w.Main.AccessCode = 0;
        sim.Device.ClearLog();
        {
            NoSayer no(how);
            Select("Состояние прибора");
            ASSERT_TRUE(w.ShownEditor()->IsStatusPage());
            EXPECT_EQ(no.texts, QStringList{kUnsaved});
        }
        EXPECT_EQ(prompts, 1);
        w.OnCodePrompt = nullptr;
        ASSERT_NO_FATAL_FAILURE(ExpectPollsWithoutWrites());
    }
}

// A state poll that starts while an editor holds a change the user has not
// applied (the panel's first poll as it opens; the detail panel's poll on
// its tick) leaves the change where it is: nothing is written, the change
// stays pending in the editor and the configuration is untouched.
TEST_F(DeclinedChange, AStatePollNeverAppliesAPendingChange)
{
    const struct
    {
        quint16 type;
        std::function<std::unique_ptr<TEditForm>(TSessionEngine*)> poll;
    } cases[] = {
        {14, [](TSessionEngine* main) { return std::make_unique<TStatWuzForm>(main); }},
        {68,
         [](TSessionEngine* main) {
             auto panel = std::make_unique<TStatistXebDForm>(main, std::vector<bool>(5, false));
             panel->Timer1.stop();
             panel->TickCounter = panel->Spacing + 1;
             panel->Timer1Timer();
             return std::unique_ptr<TEditForm>(std::move(panel));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(StartFamily(c.type));
        UserWindow& w = OpenConnected();
        ASSERT_TRUE(Read());
        auto* page = dynamic_cast<TCommForm*>(w.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        const std::vector<quint8> image = page->ConfigBlock;
        const int before = ChangeSystemSettings();
        ASSERT_GE(before, 0);
        TEditForm* editor = w.ShownEditor();
        sim.Device.ClearLog();
        const std::unique_ptr<TEditForm> panel = c.poll(&w.Main);
        ASSERT_TRUE(WaitUntil([&] { return StateQueries() >= 1 && w.Main.ConfigQueue.IsEmpty(); }, 20000));
        Spin(50);
        EXPECT_EQ(Writes(), 0);
        EXPECT_FALSE(w.Main.SingleWriteRuns());
        EXPECT_FALSE(w.Main.ChangesUnsaved);
        EXPECT_EQ(page->ConfigBlock, image);
        EXPECT_EQ(w.ShownEditor(), editor);
        EXPECT_TRUE(editor->Modified);
        ASSERT_NE(Counter(), nullptr);
        EXPECT_EQ(Counter()->value(), before + 1);
        form.reset();
        sim.Stop();
    }
}
