// A seeded random user: the real window reads a large-series device from the
// simulator, then clicks and types at random over the tree and the editor
// pane, answers every dialog at random and writes now and then.  The program
// survives every run; a failing seed is reported with its number so that the
// run can be repeated.  A key or code read opens the modeless wait window,
// which asks the device once a second for up to 100 s while the engine is
// busy: like a user at the device, the clicker presents the key at the
// reader now and then, and presses the window's "Остановить" within a few
// actions.

#include "pages/SmallDialogs.h"
#include "window/FamilyWindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <random>

namespace {
struct ClickerCase
{
    quint16 TypeCode;
    unsigned Seed;
    bool Transfers = true;  // reads, writes and files between the clicks
};

std::string CaseName(const ::testing::TestParamInfo<ClickerCase>& info)
{
    return "Type" + std::to_string(info.param.TypeCode) + "Seed" + std::to_string(info.param.Seed) +
           (info.param.Transfers ? "" : "Clicks");
}

struct RandomClicker : FamilyWindowFixture, ::testing::WithParamInterface<ClickerCase>
{
    std::mt19937 random{GetParam().Seed};
    QStringList trail;  // the last actions, shown when something fails

    int Pick(int n) { return n <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(random)); }
    bool Chance(int percent) { return Pick(100) < percent; }

    QList<QTreeWidgetItem*> VisibleNodes()
    {
        QList<QTreeWidgetItem*> out;
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it) {
            bool shown = true;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                shown = shown && p->isExpanded();
            if (shown)
                out << *it;
        }
        return out;
    }

    template <typename T>
    QList<T*> EditorControls()
    {
        QList<T*> out;
        if (TEditForm* editor = form->ShownEditor())
            for (T* c : editor->findChildren<T*>())
                if (c->isVisibleTo(form.get()) && c->isEnabled())
                    out << c;
        return out;
    }

    void Note(const QString& what)
    {
        trail << what;
        if (trail.size() > 12)
            trail.removeFirst();
    }

    // "Остановить" in the key or code read's wait window, clicked.
    bool StopWaitWindow()
    {
        TProgressForm* wait = form->ProgressForm;
        if (!wait)
            return false;
        QTest::mouseClick(wait->Button1, Qt::LeftButton, {}, wait->Button1->rect().center());
        return true;
    }

    // A read or a write, now and then stopped midway with "Стоп"; an export
    // and an import of the configuration file; a state read.  Whatever
    // happens, the window ends idle.
    void Transfer()
    {
        UserWindow& w = *form;
        w.Answers.assign(3, Chance(70));
        const int roll = Pick(100);
        if (roll < 35) {
            if (!w.ActionLoadFromDevice->isEnabled())
                return;
            Note("read");
            w.ActionLoadFromDevice->trigger();
        } else if (roll < 65) {
            if (!w.ActionSaveToDevice->isEnabled())
                return;
            Note("write");
            w.ActionSaveToDevice->trigger();
        } else if (roll < 85) {
            if (!w.ActionSaveToFile->isEnabled())
                return;
            const QString file = dir.path() + "/clicker.vkf";
            Note("export");
            w.ExportFile(file);
            if (Chance(60) && w.ActionLoadFromFile->isEnabled()) {
                Note("import");
                w.ImportFile(file);
            }
            return;
        } else {
            if (!w.ActionLoadFromDevice->isEnabled() || w.SelectCombo->currentIndex() != 0)
                return;
            Note("state read");
            w.SelectCombo->setFocus();
            QTest::keyClick(w.SelectCombo, Qt::Key_End);
            w.ActionLoadFromDevice->trigger();
            Spin(Pick(400));
            Note("back to the configuration");
            QTest::keyClick(w.SelectCombo, Qt::Key_Home);
        }
        if (Chance(50)) {
            Spin(Pick(80));
            if (w.ActionStop->isEnabled()) {
                Note("Стоп midway");
                w.ActionStop->trigger();
            }
        }
        StopWaitWindow();
        ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 30000)) << "the window stays busy after " << trail.join(" | ").toStdString();
    }

    void Act()
    {
        UserWindow& w = *form;
        w.Answers.push_back(Chance(50));
        if (w.ProgressForm && Chance(35)) {
            if (Chance(30)) {
                Note("key at the reader");
                sim.Device.KeyBytes = QByteArray::fromHex("A1B2C3D4E5F6");
                Spin(1100);
                sim.Device.KeyBytes.clear();
            }
            if (w.ProgressForm) {
                Note("Остановить");
                StopWaitWindow();
            }
        }
        const int roll = Pick(100);
        if (roll < 5) {
            // The keys a user moves through the tree with.
            static const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left,
                                           Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown};
            const Qt::Key key = keys[Pick(7)];
            Note("tree key " + QString::number(int(key), 16));
            Tree()->setFocus();
            QTest::keyClick(Tree(), key);
        } else if (roll < 30) {
            const QList<QTreeWidgetItem*> nodes = VisibleNodes();
            if (nodes.isEmpty())
                return;
            QTreeWidgetItem* node = nodes[Pick(int(nodes.size()))];
            Note("node " + node->text(0));
            ClickNode(Tree(), node);
        } else if (roll < 38) {
            const QList<QTreeWidgetItem*> nodes = VisibleNodes();
            QList<QTreeWidgetItem*> groups;
            for (QTreeWidgetItem* n : nodes)
                if (n->childCount() > 0)
                    groups << n;
            if (groups.isEmpty())
                return;
            QTreeWidgetItem* group = groups[Pick(int(groups.size()))];
            Note("expand " + group->text(0));
            group->setExpanded(!group->isExpanded());
        } else if (roll < 52) {
            const QList<QLineEdit*> edits = EditorControls<QLineEdit>();
            if (edits.isEmpty())
                return;
            QLineEdit* edit = edits[Pick(int(edits.size()))];
            static const char* const texts[] = {"0", "1", "12", "255", "4096", "99999", "abc", "", "7", "433925000"};
            const QString text = texts[Pick(10)];
            Note("type '" + text + "' into " + edit->objectName());
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, text);
        } else if (roll < 64) {
            const QList<QAbstractButton*> buttons = EditorControls<QAbstractButton>();
            if (buttons.isEmpty())
                return;
            QAbstractButton* button = buttons[Pick(int(buttons.size()))];
            Note("click " + button->text());
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        } else if (roll < 72) {
            const QList<QComboBox*> combos = EditorControls<QComboBox>();
            if (combos.isEmpty())
                return;
            QComboBox* combo = combos[Pick(int(combos.size()))];
            Note("choose in " + combo->objectName());
            combo->setFocus();
            QTest::keyClick(combo, Chance(50) ? Qt::Key_Down : Qt::Key_Up);
        } else if (roll < 76) {
            const QList<QListWidget*> lists = EditorControls<QListWidget>();
            if (lists.isEmpty())
                return;
            QListWidget* list = lists[Pick(int(lists.size()))];
            if (list->count() == 0)
                return;
            Note("list row");
            ClickRow(list, Pick(list->count()));
        } else if (roll < 80) {
            const QList<QAbstractSpinBox*> spins = EditorControls<QAbstractSpinBox>();
            if (spins.isEmpty())
                return;
            Note("spin");
            QAbstractSpinBox* spin = spins[Pick(int(spins.size()))];
            spin->setFocus();
            QTest::keyClick(spin, Chance(50) ? Qt::Key_Up : Qt::Key_Down);
        } else if (roll < 88) {
            Note("OK");
            if (w.ActionOK->isEnabled())
                w.ActionOK->trigger();
        } else if (roll < 92) {
            Note("Cancel");
            if (w.ActionCancel->isEnabled())
                w.ActionCancel->trigger();
        } else if (roll < 95) {
            Note("write");
            if (w.ActionSaveToDevice->isEnabled()) {
                w.ActionSaveToDevice->trigger();
                WaitUntil([&] { return Idle(); }, 30000);
            }
        } else if (roll < 97) {
            Note("stop");
            if (w.ActionStop->isEnabled())
                w.ActionStop->trigger();
        } else {
            Note("wait");
            Spin(50);
        }
        Spin(2);
    }
};
}  // namespace

TEST_P(RandomClicker, TheWindowSurvives)
{
    ASSERT_TRUE(StartFamily(GetParam().TypeCode));
    UserWindow& w = OpenConnected();
    DialogWatcher dialogs;
    ASSERT_TRUE(Read());
    ASSERT_GT(Tree()->topLevelItemCount(), 0);
    constexpr int kActions = 250;
    for (int i = 0; i < kActions; ++i) {
        SCOPED_TRACE(trail.join(" | ").toStdString());
        if (GetParam().Transfers && Pick(100) < 5)
            ASSERT_NO_FATAL_FAILURE(Transfer());
        else
            Act();
        ASSERT_EQ(&w, form.get());
    }
    // Still a working window: an idle engine, a tree and a read that succeeds.
    StopWaitWindow();
    if (w.ActionStop->isEnabled())
        w.ActionStop->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 30000));
    w.Answers.assign(10, true);
    ASSERT_TRUE(Read());
    EXPECT_GT(Tree()->topLevelItemCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(LargeSeries, RandomClicker,
                         ::testing::Values(ClickerCase{70, 1}, ClickerCase{70, 2}, ClickerCase{70, 3},
                                           ClickerCase{54, 1}, ClickerCase{54, 2}, ClickerCase{54, 3},
                                           ClickerCase{69, 1}, ClickerCase{69, 2}, ClickerCase{69, 3},
                                           ClickerCase{57, 1}, ClickerCase{57, 2}, ClickerCase{57, 3}),
                         CaseName);

// The older panels, the measuring panel, the small radio panel, Kyv, the
// relays, the compact radio and GSM panels, Zuk and the partition console.
INSTANTIATE_TEST_SUITE_P(OtherFamilies, RandomClicker,
                         ::testing::Values(ClickerCase{5, 1}, ClickerCase{7, 1}, ClickerCase{9, 1},
                                           ClickerCase{22, 1}, ClickerCase{48, 1}, ClickerCase{26, 1},
                                           ClickerCase{14, 1}, ClickerCase{32, 1}, ClickerCase{34, 1},
                                           ClickerCase{39, 1}, ClickerCase{46, 1}, ClickerCase{65, 1},
                                           ClickerCase{67, 1}, ClickerCase{61, 1}, ClickerCase{63, 1},
                                           ClickerCase{64, 1}, ClickerCase{55, 1}),
                         CaseName);


