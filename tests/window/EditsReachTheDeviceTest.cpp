// The other families' editors through the real window, as an installer
// uses them: the device is read, each kind of editor is opened by a click in
// the tree, a check box is clicked and OK pressed; then the whole
// configuration is written to the device and read back, and every edit that
// OK took is on screen again.

#include "editors/ListFrm.h"
#include "window/FamilyWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <algorithm>
#include <QPointer>

namespace {
struct EditsReachTheDevice : FamilyWindowFixture, ::testing::WithParamInterface<int>
{
    // A node as the row numbers from the top down.
    static QList<int> Rows(QTreeWidgetItem* n)
    {
        QList<int> rows;
        for (; n; n = n->parent())
            rows.prepend(n->parent() ? n->parent()->indexOfChild(n) : n->treeWidget()->indexOfTopLevelItem(n));
        return rows;
    }
    static QString Path(QTreeWidgetItem* n)
    {
        QString p;
        for (; n; n = n->parent())
            p = n->text(0) + (p.isEmpty() ? "" : " / ") + p;
        return p;
    }
    // The node at those rows, its groups opened on the way down as a user
    // opens them (opening a group may fill it anew: each step looks again).
    QTreeWidgetItem* Find(const QList<int>& rows)
    {
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < rows.size(); ++i) {
            const int n = node ? node->childCount() : Tree()->topLevelItemCount();
            if (rows[i] >= n)
                return nullptr;
            node = node ? node->child(rows[i]) : Tree()->topLevelItem(rows[i]);
            if (i + 1 < rows.size() && !node->isExpanded()) {
                node->setExpanded(true);
                Spin(5);
                node = nullptr;
                for (int j = 0; j <= i; ++j)
                    node = node ? node->child(rows[j]) : Tree()->topLevelItem(rows[j]);
            }
        }
        return node;
    }
    // The editor's check boxes, lists and spin boxes a user can change.
    QList<QWidget*> Controls(TEditForm* editor)
    {
        QList<QWidget*> out;
        for (QWidget* c : editor->findChildren<QWidget*>())
            if ((qobject_cast<QCheckBox*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QSpinBox*>(c)) &&
                c->isVisibleTo(form.get()) && c->isEnabledTo(form.get()))
                out << c;
        // Check boxes first, then lists, then spin boxes.
        std::stable_sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return Rank(a) < Rank(b); });
        return out;
    }
    static int Rank(QWidget* c) { return qobject_cast<QCheckBox*>(c) ? 0 : qobject_cast<QComboBox*>(c) ? 1 : 2; }
    static QString Value(QWidget* c)
    {
        if (auto* box = qobject_cast<QCheckBox*>(c))
            return box->isChecked() ? "ticked" : "cleared";
        if (auto* list = qobject_cast<QComboBox*>(c))
            return "'" + list->currentText() + "'";
        return qobject_cast<QSpinBox*>(c)->text();
    }
    static QString Caption(QWidget* c)
    {
        if (auto* box = qobject_cast<QCheckBox*>(c))
            return "'" + box->text() + "'";
        return QString(c->metaObject()->className()) + " " + c->objectName();
    }
    // A user's change: a click on the box, a step down the list, a step up
    // the spin box.
    static void Change(QWidget* c)
    {
        if (auto* box = qobject_cast<QCheckBox*>(c)) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            return;
        }
        c->setFocus();
        if (auto* list = qobject_cast<QComboBox*>(c))
            QTest::keyClick(list, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
        else
            QTest::keyClick(c, qobject_cast<QSpinBox*>(c)->value() < qobject_cast<QSpinBox*>(c)->maximum()
                                   ? Qt::Key_Up
                                   : Qt::Key_Down);
    }

    struct Edit
    {
        QList<int> rows;
        QString what;
        int control;
        QString value;
    };
};
}  // namespace

TEST_P(EditsReachTheDevice, WrittenAndReadBack)
{
    const int type = GetParam();
    ASSERT_TRUE(StartFamily(quint16(type)));
    // A relay/router as installed has its receivers set: its routing page
    // refuses a receiver of 0.
    if (type == 46)
        sim.Device.SetRecord(87, 0, QByteArray::fromHex("ff0f" "ff0f" "00" "00"));
    UserWindow& w = OpenConnected();
    DialogWatcher dialogs;
    ASSERT_TRUE(Read());
    ASSERT_GT(Tree()->topLevelItemCount(), 0);
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
        Tree()->topLevelItem(i)->setExpanded(true);
    QList<QList<int>> nodes;
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
        nodes << Rows(*it);

    QList<Edit> edits;
    QSet<QString> kinds;  // one node per editor design and group
    for (const QList<int>& rows : nodes) {
        QTreeWidgetItem* node = Find(rows);
        if (!node)
            continue;
        const QString path = Path(node);
        ClickNode(Tree(), node);
        Spin(5);
        QPointer<TEditForm> editor = w.ShownEditor();
        if (!editor || dynamic_cast<TListFrm*>(editor.data()) || editor->IsStatusPage())
            continue;
        ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 5000)) << path.toStdString();
        const QString kind = QString(editor->metaObject()->className()) + "|" + path.section(" / ", 0, -2);
        // The partition editors move nodes between partitions: the tree
        // after the read differs from the one edited.
        if (kinds.contains(kind) || kind.contains("Part"))
            continue;
        kinds << kind;
        const QList<QWidget*> controls = Controls(editor);
        for (int b = 0; b < controls.size() && b < 6; ++b) {
            QPointer<QWidget> box = controls[b];
            const QString what = path + ": " + Caption(box);
            const QString was = Value(box);
            w.Questions.clear();
            w.Messages.clear();
            Change(box);
            if (!box || !editor || Value(box) == was || !editor->Modified)
                continue;
            ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }, 1000)) << what.toStdString();
            w.ActionOK->trigger();
            ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 10000)) << what.toStdString();
            if (!editor || !box || w.ShownEditor() != editor)
                break;
            if (!w.Questions.isEmpty() || !w.Messages.isEmpty() || editor->Modified || Value(box) == was)
                continue;  // refused: this field needs another one first
            edits << Edit{Rows(Tree()->currentItem() ? Tree()->currentItem() : node), what, b, Value(box)};
            break;
        }
    }
    ASSERT_FALSE(edits.isEmpty()) << QStringList(kinds.values()).join("\n").toStdString();
    // What the screen shows now (one record may have two nodes).
    for (Edit& e : edits) {
        QTreeWidgetItem* node = Find(e.rows);
        ASSERT_TRUE(node) << e.what.toStdString();
        ClickNode(Tree(), node);
        ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 5000)) << e.what.toStdString();
        ASSERT_TRUE(w.ShownEditor());
        const QList<QWidget*> controls = Controls(w.ShownEditor());
        ASSERT_LT(e.control, controls.size()) << e.what.toStdString();
        e.value = Value(controls[e.control]);
    }

    // The whole configuration to the device, and back.
    w.Questions.clear();
    w.Messages.clear();
    w.Answers.assign(5, true);
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 60000));
    // The older panels' image as read holds no administrator's code, and
    // refuses the whole write; their editors' OK wrote each change already.
    for (const QString& m : w.Messages)
        EXPECT_TRUE(m.contains("нет ни одного")) << m.toStdString();
    w.Answers.assign(5, true);
    ASSERT_TRUE(Read());
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
        Tree()->topLevelItem(i)->setExpanded(true);
    QStringList lost;
    for (const Edit& e : edits) {
        QTreeWidgetItem* node = Find(e.rows);
        if (!node) {
            lost << e.what + ": no such node after the read";
            continue;
        }
        ClickNode(Tree(), node);
        ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 5000)) << e.what.toStdString();
        TEditForm* editor = w.ShownEditor();
        const QList<QWidget*> controls = editor ? Controls(editor) : QList<QWidget*>();
        if (e.control >= controls.size())
            lost << e.what + ": not there after the read";
        else if (Value(controls[e.control]) != e.value)
            lost << e.what + ": " + e.value + " when written, " + Value(controls[e.control]) + " after the read (" +
                        Path(node) + ")";
    }
    EXPECT_TRUE(lost.isEmpty()) << lost.join("\n").toStdString();
    QStringList done;
    for (const Edit& e : edits)
        done << e.what;
    fprintf(stderr, "EDITS %d: %s\n", int(edits.size()), qPrintable(done.join("\n  ")));
    w.Main.ChangesUnsaved = false;
}

// The older panels, the measuring panel, the small radio panel, Kyv, the
// router, the compact radio and GSM panels, Zuk and the partition console
// (the relays' editors change nothing a user can tick or choose).
INSTANTIATE_TEST_SUITE_P(OtherFamilies, EditsReachTheDevice,
                         ::testing::Values(5, 7, 9, 22, 48, 26, 14, 32, 34, 46, 65, 67, 61, 63, 64, 55));

