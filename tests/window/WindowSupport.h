#pragma once
// The real main window, headless, driven the way a user drives it: clicks on
// the tree's rows and the list page's lines, keys in fields, the menu's
// actions.  Its own prompts are answered from a script; any other modal
// dialog that opens is answered by a watcher.

#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "app/window/NetworkBar.h"
#include "connection/ConnectForm.h"
#include "editors/AccessEditForm.h"
#include "link/SerialPortList.h"
#include "models/large/LargeSeriesPages.h"
#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "pages/TreeNodes.h"
#include "sim/PtySimulator.h"
#include "sim/SimModels.h"
#include "support/OwnDataFolder.h"
#include "support/Wait.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <deque>
#include <gtest/gtest.h>

struct UserWindow : TMainForm
{
    QStringList Messages;
    QStringList Questions;
    std::deque<bool> Answers;  // empty: No
    QString AccessCode = "123456";
    int CodePrompts = 0;
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        if (Answers.empty())
            return false;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    std::optional<QString> AskAccessCode() override
    {
        ++CodePrompts;
        return AccessCode;
    }
};

// Messages go through the window's own message box (closed by a watcher),
// as the user sees them.
struct BoxWindow : UserWindow
{
    void ShowMessage(const QString& text) override
    {
        Messages << text;
        TMainForm::ShowMessage(text);
    }
};

// Closes every modal dialog that opens (rejecting it) while it lives; counts them.
struct DialogWatcher
{
    QTimer timer;
    int closed = 0;
    QStringList titles;
    DialogWatcher()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                titles << modal->windowTitle();
                ++closed;
                if (auto* box = qobject_cast<QMessageBox*>(modal))
                    box->done(QMessageBox::No);
                else if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        timer.start();
    }
};

// A click on a tree's row, as the mouse gives it.
inline void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node)
{
    tree->scrollToItem(node);
    const QRect r = tree->visualItemRect(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
}

// A click on a list's line.
inline void ClickRow(QListWidget* list, int row)
{
    list->scrollToItem(list->item(row));
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

inline QTreeWidgetItem* ChildNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text)
{
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* node = parent ? parent->child(i) : tree->topLevelItem(i);
        if (node->text(0) == text)
            return node;
    }
    return nullptr;
}

// The texts of every node of a tree, in order.
// Opens the first user's editor from the tree and types a new name into its
// name field, as a user does; the editor, or null where it did not open.
inline TAccessEditFrm* RenameFirstUser(TMainForm& w, QTreeWidget* tree, const QString& name)
{
    QTreeWidgetItem* users = ChildNode(tree, nullptr, "Пользователи");
    if (!users || users->childCount() == 0)
        return nullptr;
    users->setExpanded(true);
    ClickNode(tree, users->child(0));
    auto* editor = qobject_cast<TAccessEditFrm*>(w.ShownEditor());
    if (!editor)
        return nullptr;
    editor->NameEdit->setFocus();
    editor->NameEdit->selectAll();
    QTest::keyClicks(editor->NameEdit, name);
    return editor;
}

inline QStringList AllTexts(QTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        out << (*it)->text(0);
    return out;
}

// "Создать конфигурацию" → the model with that type code.
inline void C1Trigger(TMainForm& w, int typeCode)
{
    for (QAction* a : w.C1->actions())
        if (a->data().toInt() == typeCode) {
            a->trigger();
            return;
        }
    ADD_FAILURE() << "no menu item for " << typeCode;
}

// A new configuration of that model, and a click on its top-level node of
// that text: the editor shown, or null.
inline TEditForm* ShowNewNode(TMainForm& w, int typeCode, const QString& text)
{
    C1Trigger(w, typeCode);
    QTreeWidgetItem* node = ChildNode(w.TreeView1(), nullptr, text);
    if (!node) {
        ADD_FAILURE() << "no node " << text.toStdString();
        return nullptr;
    }
    ClickNode(w.TreeView1(), node);
    return w.ShownEditor();
}

// The window with the large-series pages registered, settings and a data
// folder (network profiles, presets) of its own.
struct WindowFixture : ::testing::Test
{
    QTemporaryDir dir;
    TOwnDataFolder data{dir.path() + "/home"};
    std::unique_ptr<UserWindow> form;
    WindowFixture()
    {
        UseSettingsFile(dir.path() + "/settings.ini");
        RegisterLargeSeriesPages();
    }
    ~WindowFixture() override
    {
        form.reset();
        UseSettingsFile(QString());
    }
    // The window, of the kind given (one that shows its messages as well).
    template <typename Window = UserWindow>
    UserWindow& Open()
    {
        form = std::make_unique<Window>();
        form->Main.Timer2.stop();
        form->resize(1000, 700);
        form->show();
        return *form;
    }
    QTreeWidget* Tree() { return form->TreeView1(); }
};

// The window against the simulated device on a pseudo-terminal, chosen
// through the built-in direct COM profile.
struct SimWindowFixture : WindowFixture
{
    TPtySimulator sim;
    bool Start(quint16 typeCode)
    {
        QString error;
        if (!sim.Start(&error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        sim.Device.TypeCode = typeCode;
        sim.Device.AccessCode = 123456;
        sim.Device.SetModel(SimModelFor(typeCode));
        sim.Device.SetSerial(1234567);
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM1", sim.SlavePath());
        settings->sync();
        return true;
    }
    // The window on the direct COM profile, whose port is the simulator.
    template <typename Window = UserWindow>
    UserWindow& OpenConnected()
    {
        Open<Window>();
        form->NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
        return *form;
    }
    // A configuration read in part: saving it and writing it ask first, and
    // No saves nothing and sends nothing.
    void ExpectSaveAndWriteAskFirst(const QString& file)
    {
        UserWindow& w = *form;
        w.Questions.clear();
        EXPECT_FALSE(w.ExportFile(file));
        EXPECT_EQ(w.Questions,
                  QStringList{"Конфигурация прочитана из прибора не полностью.\nВсё равно сохранить её?"});
        EXPECT_FALSE(QFile::exists(file));
        sim.Device.ClearLog();
        w.Questions.clear();
        w.ActionSaveToDevice->trigger();
        EXPECT_EQ(w.Questions,
                  QStringList{"Конфигурация прочитана из прибора не полностью.\nВсё равно записать её в прибор?"});
        Spin(100);
        EXPECT_TRUE(sim.Device.Frames.isEmpty());
        w.Questions.clear();
    }
    bool Read(int ms = 60000)
    {
        form->ActionLoadFromDevice->trigger();
        return WaitUntil([&] { return form->Main.IdleFlag() == 1 && !form->Main.IsBusy(); }, ms);
    }
};
