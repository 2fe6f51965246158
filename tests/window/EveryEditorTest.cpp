// Every large-series editor through the real window, as an installer tries
// it: a new configuration is written to the device and read back, then each
// node's editor is opened by a click in the tree; a check box is clicked and
// OK pressed: either the editor refuses with its message and shows the
// stored value again, or the change reaches the device and stays on screen;
// the box is clicked again and Cancel pressed: the editor shows the applied
// value again and nothing is written.  A user write refused for want of an
// administrator keeps the edit on screen, unwritten.

#include "editors/ListFrm.h"
#include "editors/UserRecords.h"
#include "window/WindowSupport.h"

#include <QCheckBox>
#include <QPointer>

namespace {
using Records = QMap<QPair<int, int>, QByteArray>;

struct EveryEditor : SimWindowFixture, ::testing::WithParamInterface<int>
{
    Records Snapshot()
    {
        Records out;
        for (const TSimRecordKind& kind : sim.Device.Model())
            for (int i = 0; i < kind.Count; ++i)
                out[{kind.Type, i}] = sim.Device.Record(quint8(kind.Type), quint8(i));
        return out;
    }
    bool Idle() { return form->Main.IdleFlag() == 1 && !form->Main.IsBusy(); }
    static QString Path(QTreeWidgetItem* n)
    {
        QString p;
        for (; n; n = n->parent())
            p = n->text(0) + (p.isEmpty() ? "" : " / ") + p;
        return p;
    }
    // The node of that path, its groups opened on the way down as a user
    // opens them (opening a group may fill it anew: each step looks again).
    QTreeWidgetItem* Find(const QString& path)
    {
        const QStringList steps = path.split(" / ");
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < steps.size(); ++i) {
            node = ChildNode(Tree(), node, steps[i]);
            if (!node)
                return nullptr;
            if (i + 1 < steps.size() && !node->isExpanded()) {
                const QString here = Path(node);
                node->setExpanded(true);
                Spin(5);
                node = nullptr;
                for (const QString& step : here.split(" / "))
                    if (!(node = ChildNode(Tree(), node, step)))
                        return nullptr;
            }
        }
        return node;
    }
    // A user's click on the box itself (a wide box takes clicks only on its
    // mark and text).
    static void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }
    bool Said() const { return !form->Questions.isEmpty() || !form->Messages.isEmpty(); }
};
}  // namespace

TEST_P(EveryEditor, OkAppliesOrRefusesAndCancelRestores)
{
    const int type = GetParam();
    ASSERT_TRUE(Start(quint16(type)));
    UserWindow& w = OpenConnected();
    DialogWatcher dialogs;
    C1Trigger(w, type);
    ASSERT_NE(w.Main.CurrentPage(), nullptr);
    w.Answers.assign(3, true);
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 30000));
    w.Answers.clear();
    ASSERT_TRUE(Read());
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
        Tree()->topLevelItem(i)->setExpanded(true);
    QStringList paths;
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
        paths << Path(*it);

    QStringList faults, applied;
    QSet<QString> kinds;  // one node per editor design and group
    for (const QString& path : paths) {
        QTreeWidgetItem* node = Find(path);  // groups may have refilled
        if (!node)
            continue;
        ClickNode(Tree(), node);
        ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 5000)) << path.toStdString();
        QPointer<TEditForm> editor = w.ShownEditor();
        if (!editor || dynamic_cast<TListFrm*>(editor.data()) || editor->IsStatusPage())
            continue;
        // The click may have refilled the node's group: only the path is kept.
        const QString kind = QString(editor->metaObject()->className()) + "|" + path.section(" / ", 0, -2);
        if (kinds.contains(kind))
            continue;
        kinds << kind;
        QList<QPointer<QCheckBox>> boxes;
        for (QCheckBox* box : editor->findChildren<QCheckBox*>())
            if (box->isVisibleTo(form.get()) && box->isEnabled())
                boxes << box;
        for (const QPointer<QCheckBox>& box : boxes.mid(0, 4)) {
            if (!box || !editor)
                break;
            const QString what = path + ": '" + box->text() + "'";
            const bool was = box->isChecked();
            w.Questions.clear();
            w.Messages.clear();
            Click(box);
            if (box->isChecked() == was || !editor->Modified)
                continue;  // a box that asks first, answered No
            ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }, 1000)) << what.toStdString();
            const Records before = Snapshot();
            w.ActionOK->trigger();
            ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 10000)) << what.toStdString();
            ASSERT_TRUE(editor && box && w.ShownEditor() == editor) << what.toStdString();
            if (w.Messages == QStringList{kNoAdministratorText}) {
                // The user write refused for want of an administrator: the
                // edit stays on screen and in the configuration, unwritten.
                if (editor->Modified || box->isChecked() == was || Snapshot() != before)
                    faults << what + ": a user write refused without an administrator dropped the edit";
                continue;
            }
            if (Said()) {
                // Refused (the prompt answered "No": the stored values again).
                if (editor->Modified || box->isChecked() != was || Snapshot() != before)
                    faults << what + ": a refused OK left the edit";
                continue;
            }
            const Records after = Snapshot();
            if (editor->Modified)
                faults << what + ": still modified after OK";
            if (after == before)
                faults << what + ": OK wrote nothing to the device";
            if (box->isChecked() == was)
                faults << what + ": OK showed the old value";
            // Again, and Cancel.
            Click(box);
            ASSERT_TRUE(WaitUntil([&] { return w.ActionCancel->isEnabled(); }, 1000)) << what.toStdString();
            w.ActionCancel->trigger();
            Spin(20);
            ASSERT_TRUE(editor && box && w.ShownEditor() == editor) << what.toStdString();
            if (editor->Modified || box->isChecked() == was)
                faults << what + ": Cancel did not show the applied value again";
            if (Snapshot() != after)
                faults << what + ": Cancel wrote to the device";
            applied << what;
            break;
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    // Most editors took a change: the pass proves something.
    EXPECT_GE(applied.size(), 5) << applied.join("\n").toStdString();
    fprintf(stderr, "APPLIED %d: %s\n", int(applied.size()), qPrintable(applied.join("\n  ")));
}

INSTANTIATE_TEST_SUITE_P(LargeSeries, EveryEditor, ::testing::Values(54, 69, 70, 57));
