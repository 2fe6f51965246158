/*
 * Shows device values that a spin box or list could not normally hold, and decides whether an
 * Apply may overwrite them. All state lives in dynamic properties and item roles on the widgets
 * themselves, so it goes when they do. Showing a value records it, makes room for it by a wider
 * range or an extra item, and connects handlers that drop that room once the user picks something
 * else. The Apply helpers first ask whether the stored value is still on show and write only if it
 * is not. Both kinds of field share one routine for colour and hint.
 */
#include "pages/StoredValue.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>
#include <QVariant>

#include <algorithm>

namespace {
constexpr const char* kMinimum = "fyxFieldMinimum";
constexpr const char* kMaximum = "fyxFieldMaximum";
constexpr const char* kStored = "fyxStoredValue";
constexpr const char* kOutside = "fyxStoredOutside";
constexpr const char* kPlainHint = "fyxPlainHint";
constexpr const char* kWatched = "fyxStoredWatched";

bool HasFieldRange(const QSpinBox* box)
{
    return box->property(kMinimum).isValid() && box->property(kMaximum).isValid();
}

void SetFieldRange(QSpinBox* box, int minimum, int maximum)
{
    box->setProperty(kMinimum, minimum);
    box->setProperty(kMaximum, maximum);
}

bool ShowsStoredOutside(const QSpinBox* box)
{
    // The flag alone is not enough: it stays set during an edit, so the value is compared too.
    // Stepping away from the stored value and back before the edit ends marks the field again.
    return box->property(kOutside).toBool() && box->value() == box->property(kStored).toInt();
}

QString OutsideHint(const QSpinBox* box)
{
    QString hint = QString("Значение в приборе: %1, вне диапазона поля (%2…%3). "
                           "Оно остаётся прежним, пока поле не изменено.")
                       .arg(box->property(kStored).toInt())
                       .arg(FieldMinimum(box))
                       .arg(FieldMaximum(box));
    return hint;
}

// One mark for every kind of field: its colour (the edit inside a spin box or
// an editable list paints the field, so it takes the colour too) and a hint
// that adds the stored value's text to the field's own.
void SetMark(QWidget* field, bool marked, const QString& hint)
{
    const bool was = field->property("fyxMarked").toBool();
    // The field's own hint is saved only on the change from plain to marked. Saving it on a
    // repeated call would take the combined hint for the plain one and lengthen it each time.
    if (marked && !was)
        field->setProperty(kPlainHint, field->toolTip());
    if (!marked && !was)
        return;
    field->setProperty("fyxMarked", marked);
    QLineEdit* edit = field->findChild<QLineEdit*>();
    if (marked) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, QColor(255, 224, 178));
        palette.setColor(QPalette::Button, QColor(255, 224, 178));
        field->setPalette(palette);
        if (edit)
            edit->setPalette(palette);
        const QString plain = field->property(kPlainHint).toString();
        field->setToolTip(plain.isEmpty() ? hint : plain + "\n" + hint);
    } else {
        // An empty palette removes the override, so the field inherits its colours again.
        field->setPalette(QPalette());
        if (edit)
            edit->setPalette(QPalette());
        field->setToolTip(field->property(kPlainHint).toString());
    }
}

// The mark follows what the box shows: marked while it shows the stored value
// outside the range, plain once the user has moved it.
void UpdateMark(QSpinBox* box)
{
    const bool marked = ShowsStoredOutside(box);
    SetMark(box, marked, marked ? OutsideHint(box) : QString());
}

// Once the box has left the stored value, the field's own range holds again.
void Narrow(QSpinBox* box)
{
    if (!box->property(kOutside).toBool() || ShowsStoredOutside(box))
        return;
    box->setProperty(kOutside, false);
    // setRange also clamps the value: with a range of 15 to 60 and a stored 0, a typed 7 becomes
    // 15 here.
    box->setRange(FieldMinimum(box), FieldMaximum(box));
}

// At the end of an edit.
void NarrowWhenChanged(QSpinBox* box)
{
    Narrow(box);
    UpdateMark(box);
}

void Watch(QSpinBox* box)
{
    // Forms show values repeatedly; this property keeps the handlers from being connected twice to
    // one box.
    if (box->property(kWatched).toBool())
        return;
    box->setProperty(kWatched, true);
    QObject::connect(box, &QSpinBox::valueChanged, box, [box] { UpdateMark(box); });
    QObject::connect(box, &QSpinBox::editingFinished, box, [box] { NarrowWhenChanged(box); });
}
} // namespace

void ShowStoredValue(QSpinBox* box, int value)
{
    // The range has to be recorded before the first widening. Taken later, a box widened from
    // 15…60 to 0…60 would report 0 as its own minimum.
    if (!HasFieldRange(box))
        SetFieldRange(box, box->minimum(), box->maximum());
    ShowStoredValue(box, value, FieldMinimum(box), FieldMaximum(box));
}

void ShowStoredValue(QSpinBox* box, int value, int minimum, int maximum)
{
    SetFieldRange(box, minimum, maximum);
    Watch(box);
    const bool outside = value < minimum || value > maximum;
    // The stored value and flag are set before the range and value, because those two can emit
    // valueChanged, and its handler reads both properties.
    box->setProperty(kStored, value);
    box->setProperty(kOutside, outside);
    // Widening comes before setValue, which would otherwise clamp: 0 in a field of 15…60 gives
    // 0…60, and 70 gives 15…70.
    box->setRange(std::min(value, minimum), std::max(value, maximum));
    box->setValue(value);
    // Called directly because setValue emits nothing when the box already holds that value.
    UpdateMark(box);
}

bool KeepsStoredValue(QSpinBox* box)
{
    // Text still being typed is taken first, so the answer reflects what the user sees. This may
    // change the value and emit signals.
    box->interpretText();
    return ShowsStoredOutside(box);
}

int FieldValue(QSpinBox* box)
{
    box->interpretText();
    // Clamped to the field's own range, since the box itself may still be widened.
    return std::clamp(box->value(), FieldMinimum(box), FieldMaximum(box));
}

int FieldMinimum(const QSpinBox* box)
{
    return HasFieldRange(box) ? box->property(kMinimum).toInt() : box->minimum();
}

int FieldMaximum(const QSpinBox* box)
{
    return HasFieldRange(box) ? box->property(kMaximum).toInt() : box->maximum();
}

int TakeFieldValue(QSpinBox* box)
{
    // Read before narrowing, so the value returned is the one put back into the box.
    const int value = FieldValue(box);
    {
        const QSignalBlocker block(box);
        Narrow(box);
        box->setValue(value);
    }
    // The blocked signals did not reach the handler that updates the mark, so it is done here.
    UpdateMark(box);
    return value;
}

void StoreFieldByte(quint8* field, QSpinBox* box)
{
    if (!KeepsStoredValue(box))
        *field = quint8(TakeFieldValue(box));
}

// ---- lists ---------------------------------------------------------------------

namespace {
// The extra item that shows a stored value carries this role.
constexpr int kStoredItemRole = Qt::UserRole + 0x5701;
constexpr const char* kChoiceValues = "fyxChoiceValues";
constexpr const char* kChoiceWatched = "fyxChoiceWatched";

int StoredItem(const QComboBox* combo)
{
    // Searched from the end, where the extra item is appended.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemData(i, kStoredItemRole).toBool())
            return i;
    return -1;
}

void MarkChoice(QComboBox* combo)
{
    const int item = StoredItem(combo);
    const bool marked = item >= 0 && item == combo->currentIndex();
    SetMark(combo, marked,
            marked ? QString("Значение в приборе: %1, его нет в списке поля (%2). "
                             "Оно остаётся прежним, пока не выбран пункт списка.")
                         .arg(combo->itemData(item, kStoredItemRole + 1).toInt())
                         .arg(combo->property(kChoiceValues).toString())
                   : QString());
}

// A listed item chosen: the stored value's item goes.
void ChoiceChanged(QComboBox* combo)
{
    const int item = StoredItem(combo);
    if (item >= 0 && item != combo->currentIndex()) {
        // Blocked so that removing the item does not call this handler again.
        const QSignalBlocker block(combo);
        const int current = combo->currentIndex();
        combo->removeItem(item);
        if (current > item)
            combo->setCurrentIndex(current - 1);
    }
    MarkChoice(combo);
}
} // namespace

void ShowStoredChoice(QComboBox* combo, int storedValue, int index)
{
    const int listed = ListedChoices(combo);
    // Eight listed items give "0…7", one gives "0", and an empty list gives "нет".
    ShowStoredChoice(combo, storedValue, index,
                     listed > 1 ? QString("0…%1").arg(listed - 1) : listed == 1 ? QString("0") : QString("нет"));
}

void ShowStoredChoice(QComboBox* combo, int storedValue, int index, const QString& values)
{
    if (!combo->property(kChoiceWatched).toBool()) {
        combo->setProperty(kChoiceWatched, true);
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] { ChoiceChanged(combo); });
    }
    combo->setProperty(kChoiceValues, values);
    {
        const QSignalBlocker block(combo);
        // A leftover extra item goes first, so that the count tested below covers only the list's
        // own items and an index can never point at the old one.
        if (const int old = StoredItem(combo); old >= 0)
            combo->removeItem(old);
    }
    if (index >= 0 && index < combo->count()) {
        combo->setCurrentIndex(index);
    } else {
        {
            // The first item added to an empty list becomes current by itself. Without the block
            // the handler would run before the roles that identify the item are set.
            const QSignalBlocker block(combo);
            combo->addItem(QString("%1 (вне списка)").arg(storedValue));
            combo->setItemData(combo->count() - 1, true, kStoredItemRole);
            // The number is kept beside the flag, in the next role, so the hint need not parse it
            // from the text.
            combo->setItemData(combo->count() - 1, storedValue, kStoredItemRole + 1);
        }
        combo->setCurrentIndex(combo->count() - 1);
    }
    // Needed even after setCurrentIndex, which emits nothing when the index is already current.
    MarkChoice(combo);
}

bool KeepsStoredChoice(const QComboBox* combo)
{
    const int item = StoredItem(combo);
    return item >= 0 && item == combo->currentIndex();
}

int ListedChoices(const QComboBox* combo)
{
    return combo->count() - (StoredItem(combo) >= 0 ? 1 : 0);
}

void ShowStoredIndex(QComboBox* combo, int index)
{
    // Here the index is also the stored value: 9 in a list of 8 passes -1 and is shown as "9 (вне
    // списка)".
    ShowStoredChoice(combo, index, index >= 0 && index < ListedChoices(combo) ? index : -1);
}

void StoreChosenIndex(quint8* byte, const QComboBox* combo)
{
    // With no current item the index is -1, which would be stored as 255, so the byte is left
    // alone.
    if (!KeepsStoredChoice(combo) && combo->currentIndex() >= 0)
        *byte = quint8(combo->currentIndex());
}
