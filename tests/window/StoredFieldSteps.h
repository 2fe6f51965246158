#pragma once
// The steps of a test of one editor field against a value the device
// holds, through the real window and the simulated device: the record's
// bytes set, the editor's node opened, the field found by its label,
// another field changed as a user does, OK.

#include "support/RequestTokens.h"
#include "window/FamilyWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTreeWidgetItemIterator>

namespace stored_field {

inline QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// The bits of bytes a mask keeps; bytes past the mask's end whole.
inline QByteArray Masked(const QByteArray& bytes, const QByteArray& mask)
{
    QByteArray out = bytes;
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(out[i] & (i < mask.size() ? mask[i] : char(0xFF)));
    return out;
}

// A click on the visible check box of that caption: true once it turned.
inline bool ClickCheckBox(TEditForm* editor, const char* caption)
{
    for (QCheckBox* box : editor->findChildren<QCheckBox*>())
        if (box->text() == QString::fromUtf8(caption) && box->isVisible()) {
            const bool was = box->isChecked();
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            return box->isChecked() != was;
        }
    return false;
}

// A click on the check box of a list's first row (it sits at the row's
// left end): true once it turned.
inline bool ClickFirstRow(QListWidget* list)
{
    if (!list || list->count() == 0)
        return false;
    QListWidgetItem* item = list->item(0);
    const QRect r = list->visualItemRect(item);
    const Qt::CheckState was = item->checkState();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
    return item->checkState() != was;
}

// The spin box of the editor's form row with that label, the occurrence-th
// of those rows.
inline QSpinBox* SpinBoxOf(QWidget* editor, const QString& caption, int occurrence = 0)
{
    for (QFormLayout* layout : editor->findChildren<QFormLayout*>())
        for (int row = 0; row < layout->rowCount(); ++row) {
            QLayoutItem* label = layout->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* field = layout->itemAt(row, QFormLayout::FieldRole);
            auto* text = label ? qobject_cast<QLabel*>(label->widget()) : nullptr;
            auto* box = field ? qobject_cast<QSpinBox*>(field->widget()) : nullptr;
            if (text && box && text->text() == caption && occurrence-- == 0)
                return box;
        }
    return nullptr;
}

// The window said nothing, or what it said.
inline ::testing::AssertionResult SaidNothing(const QStringList& said)
{
    if (said.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << said.join("|").toStdString();
}

// The request that writes a record, as the device's log names it.
inline QString WriteOf(int record, int index) { return QString("w%1.%2").arg(record).arg(index); }

struct Fixture : FamilyWindowFixture
{
    // The bytes the device holds at a record's offset, masked.
    QByteArray DeviceBytes(int record, int index, int offset, int size, const QByteArray& mask = {})
    {
        return Masked(sim.Device.Record(quint8(record), quint8(index)).mid(offset, size), mask);
    }
    // The editor shown once the node is clicked: a top node, or its child
    // of that place (child -1: the top node itself).
    TEditForm* OpenNode(const char* top, int child)
    {
        QTreeWidgetItem* node = ChildNode(Tree(), nullptr, QString::fromUtf8(top));
        if (node && child >= 0) {
            node->setExpanded(true);
            Spin(5);
            node = child < node->childCount() ? node->child(child) : nullptr;
        }
        return node ? OpenEditor(node) : nullptr;
    }
    // The same for a node of that text anywhere in the tree.
    TEditForm* OpenNodeNamed(const QString& text)
    {
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
            if ((*it)->text(0) == text) {
                for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                    p->setExpanded(true);
                return OpenEditor(*it);
            }
        ADD_FAILURE() << "no node " << text.toStdString() << "\n" << AllTexts(Tree()).join("\n").toStdString();
        return nullptr;
    }
    // OK pressed once it may be: true once the window is idle again.
    bool Ok()
    {
        if (!WaitUntil([&] { return form->ActionOK->isEnabled(); }, 2000))
            return false;
        form->ActionOK->trigger();
        return WaitUntil([&] { return Idle(); }, 10000);
    }
    QStringList Sent() { return Tokens(sim.Device.Requests()); }
    // The request was among those the device got, or what it got.
    ::testing::AssertionResult GotRequest(const QString& request)
    {
        if (Sent().contains(request))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no " << request.toStdString() << " in "
                                             << Sent().join(' ').toStdString();
    }

private:
    TEditForm* OpenEditor(QTreeWidgetItem* node)
    {
        ClickNode(Tree(), node);
        return WaitUntil([&] { return Idle(); }, 5000) ? form->ShownEditor() : nullptr;
    }
};

}  // namespace stored_field
