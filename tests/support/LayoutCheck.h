#pragma once
// Checks of a shown form's arrangement: no visible control smaller than its
// minimum size hint, no two sibling controls overlapping, the fields of one
// column of captions starting at one x.  Only what the
// program arranges itself is looked at (plain widgets, frames, group boxes
// and its own forms); the insides of the toolkit's composite controls
// (a spin box's field, a scroll area's bars) are theirs.

#include "pages/TreeNodes.h"
#include "support/Wait.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace LayoutCheck {

inline bool ArrangedByProgram(const QWidget* parent)
{
    if (!parent)
        return false;
    const QString cls = parent->metaObject()->className();
    if (cls == "QWidget") {
        // A scroll area's viewport is the toolkit's; the page inside it is ours.
        const QWidget* up = parent->parentWidget();
        return !(up && qobject_cast<const QAbstractScrollArea*>(up) &&
                 static_cast<const QAbstractScrollArea*>(up)->viewport() == parent);
    }
    return cls == "QFrame" || cls == "QGroupBox" || cls == "QDialog" || cls.startsWith('T');
}

inline QString Describe(const QWidget* w)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    return QString("%1 '%2' %3,%4 %5x%6")
        .arg(w->metaObject()->className(), w->objectName().isEmpty() ? text.left(30) : w->objectName())
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

// The faults found under root (which must be shown); empty when none.
inline QStringList Faults(QWidget* root)
{
    QStringList faults;
    QList<QWidget*> parents = root->findChildren<QWidget*>();
    parents.prepend(root);
    for (QWidget* parent : parents) {
        if (!parent->isVisible() || !ArrangedByProgram(parent))
            continue;
        QList<QWidget*> children;
        for (QObject* o : parent->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && w->isVisible())
                children << w;
        for (int i = 0; i < children.size(); ++i) {
            QWidget* w = children[i];
            // A control given its own minimum or maximum on purpose keeps it;
            // otherwise it must have the room its hint asks for.
            QSize need = w->minimumSizeHint().boundedTo(w->maximumSize());
            if (w->minimumWidth() > 0)
                need.setWidth(w->minimumWidth());
            if (w->minimumHeight() > 0)
                need.setHeight(w->minimumHeight());
            if (w->hasHeightForWidth() && need.height() > 0)
                need.setHeight(qMin(need.height(), w->heightForWidth(w->width())));
            if ((need.width() > 0 && w->width() < need.width()) || (need.height() > 0 && w->height() < need.height()))
                faults << "too small (" + QString::number(need.width()) + "x" + QString::number(need.height()) +
                              " wanted): " + Describe(w);
            // A tool bar too short for its buttons hides some behind its
            // extension button.
            if (auto* bar = qobject_cast<QToolBar*>(w)) {
                auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly);
                if (more && more->isVisible())
                    faults << "buttons hidden: " + Describe(w);
            }
            for (int j = i + 1; j < children.size(); ++j)
                if (w->geometry().intersects(children[j]->geometry()))
                    faults << "overlap: " + Describe(w) + " and " + Describe(children[j]);
        }
    }
    return faults;
}

// The fields of an editor's forms that do not start where the other fields
// of their column start: captions whose left edges lie within a group box's
// inset of one another stand in one column, and their fields must start at
// one x (as in one form).  Only shown rows count; empty when all line up.
inline QStringList MisalignedFields(QWidget* editor)
{
    struct Row
    {
        int CaptionLeft;
        int FieldLeft;
        QString What;
    };
    std::vector<Row> rows;
    for (QFormLayout* form : editor->findChildren<QFormLayout*>()) {
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole);
            if (!label || !field || !label->widget() || !label->widget()->isVisible())
                continue;
            const int labelLeft = label->widget()->mapTo(editor, QPoint(0, 0)).x();
            QWidget* parent = form->parentWidget();
            if (!parent || !parent->isVisible())
                continue;
            const int fieldLeft = parent->mapTo(editor, field->geometry().topLeft()).x();
            rows.push_back({labelLeft, fieldLeft, Describe(label->widget())});
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.CaptionLeft < b.CaptionLeft; });
    QStringList faults;
    for (size_t first = 0; first < rows.size();) {
        size_t end = first + 1;
        while (end < rows.size() && rows[end].CaptionLeft - rows[end - 1].CaptionLeft <= 40)
            ++end;
        for (size_t i = first + 1; i < end; ++i)
            if (std::abs(rows[i].FieldLeft - rows[first].FieldLeft) > 1)
                faults << QString("field at %1, not %2: %3 (column of %4)")
                              .arg(rows[i].FieldLeft)
                              .arg(rows[first].FieldLeft)
                              .arg(rows[i].What, rows[first].What);
        first = end;
    }
    return faults;
}

// Saves a picture of the widget into the folder FYX_SCREENSHOT_DIR names
// (nothing when it is not set).
inline void Screenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("FYX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QString file = name;
    file.replace(QRegularExpression("[^\\w\\-]+", QRegularExpression::UseUnicodePropertiesOption), "_");
    widget->grab().save(dir + "/" + file + ".png");
}

inline void ExpectNoFaults(QWidget* root, const QString& what)
{
    const QStringList faults = Faults(root);
    EXPECT_TRUE(faults.isEmpty()) << what.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
}

// An editor shown in the editor host: it has at least the room it asks for
// (the host scrolls beyond that) and nothing in it is squeezed or overlaps.
inline void ExpectEditorComposed(QScrollArea* host, QWidget* editor, const QString& what)
{
    ASSERT_TRUE(editor->isVisible()) << what.toStdString();
    EXPECT_GE(editor->width(), editor->minimumSizeHint().width()) << what.toStdString();
    EXPECT_GE(editor->height(), editor->minimumSizeHint().height()) << what.toStdString();
    ExpectNoFaults(host->widget(), what);
}

// The fields of one column of captions start at one x.
inline void ExpectFieldsAligned(QWidget* editor, const QString& what)
{
    const QStringList misaligned = MisalignedFields(editor);
    EXPECT_TRUE(misaligned.isEmpty()) << what.toStdString() << ":\n  " << misaligned.join("\n  ").toStdString();
}

// The shown controls under root that ask for the most width, widest first
// (what to look at when a form is wider than its room).
inline QStringList WidestControls(QWidget* root, int count = 4)
{
    QList<QWidget*> controls;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && !ArrangedByProgram(w) && ArrangedByProgram(w->parentWidget()))
            controls << w;
    const auto minimum = [](QWidget* w) { return w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width(); };
    std::sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) { return minimum(a) > minimum(b); });
    QStringList widest;
    for (int i = 0; i < controls.size() && i < count; ++i)
        widest << QString::number(minimum(controls[i])) + " px: " + Describe(controls[i]);
    return widest;
}

// The editor fits the width of the host's pane: the host has nothing to
// scroll sideways.
inline void ExpectFitsThePaneWidth(QScrollArea* host, QWidget* editor, const QString& what)
{
    EXPECT_EQ(host->horizontalScrollBar()->maximum(), 0)
        << what.toStdString() << ": the editor asks for " << editor->minimumSizeHint().width() << " px, the pane has "
        << host->viewport()->width() << "; widest controls:\n  " << WidestControls(editor).join("\n  ").toStdString();
}

// Waits (up to a second) until the editor's layout has settled after a
// change: a new row, a caption aligned again or a list measured again takes
// the layout a few turns of the event loop, more on a loaded machine.  What
// stays wrong still fails the checks that follow.
inline void WaitForLayout(QScrollArea* host, QWidget* editor, bool mustFit)
{
    WaitUntil(
        [&] {
            return Faults(host->widget()).isEmpty() && MisalignedFields(editor).isEmpty() &&
                   editor->height() >= editor->minimumSizeHint().height() &&
                   (!mustFit || host->horizontalScrollBar()->maximum() == 0);
        },
        1000);
}

// The tree's node at that place counting every node shown or not, top down.
inline QTreeWidgetItem* NodeAtIndex(QTreeWidget* tree, int index)
{
    int i = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++i)
        if (i == index)
            return *it;
    return nullptr;
}

inline QString NodePath(QTreeWidgetItem* node)
{
    QString path = node->text(0);
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        path = p->text(0) + "/" + path;
    return path;
}

// Clicks every node of the tree in turn, top down, as the mouse gives it,
// and calls visit with the node selected then (the tree's current one).
inline void ClickEveryNode(QTreeWidget* tree, const std::function<void(QTreeWidgetItem*)>& visit)
{
    for (int i = 0; QTreeWidgetItem* node = NodeAtIndex(tree, i); ++i) {
        // Opening a group may fill it again: its groups are opened first
        // and the node looked for again.
        for (int pass = 0; node && pass < 8; ++pass) {
            QTreeWidgetItem* closed = nullptr;
            for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
                if (!p->isExpanded())
                    closed = p;
            if (!closed)
                break;
            closed->setExpanded(true);
            node = NodeAtIndex(tree, i);
        }
        if (!node)
            break;
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        Spin(5);
        if (QTreeWidgetItem* current = tree->currentItem())
            visit(current);
    }
}

// What tells one kind of editor from another: its class, the node's picture
// and whether the node is a group.
inline QString EditorKind(const QWidget* editor, const QTreeWidgetItem* node)
{
    return QString(editor->metaObject()->className()) + "/" + QString::number(ImageIndex(node)) + "/" +
           QString::number(node->childCount() > 0);
}

}  // namespace LayoutCheck
