#include "pages/StoredValue.h"

#include <QColor>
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
    return box->property(kOutside).toBool() && box->value() == box->property(kStored).toInt();
}

QString OutsideHint(const QSpinBox* box)
{
    QString hint = QString("Значение в приборе: %1, вне диапазона поля (%2…%3). "
                           "Оно остаётся прежним, пока поле не изменено.")
                       .arg(box->property(kStored).toInt())
                       .arg(FieldMinimum(box))
                       .arg(FieldMaximum(box));
    const QString plain = box->property(kPlainHint).toString();
    if (!plain.isEmpty())
        hint = plain + "\n" + hint;
    return hint;
}

// The mark follows what the box shows: marked while it shows the stored value
// outside the range, plain once the user has moved it.
void UpdateMark(QSpinBox* box)
{
    const bool marked = ShowsStoredOutside(box);
    if (marked == box->property("fyxMarked").toBool())
        return;
    box->setProperty("fyxMarked", marked);
    if (marked) {
        box->setProperty(kPlainHint, box->toolTip());
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, QColor(255, 224, 178));
        box->setPalette(palette);
        box->setToolTip(OutsideHint(box));
    } else {
        box->setPalette(QPalette());
        box->setToolTip(box->property(kPlainHint).toString());
    }
}

// At the end of an edit that left the stored value, the field's own range
// holds again.
void NarrowWhenChanged(QSpinBox* box)
{
    if (!box->property(kOutside).toBool() || ShowsStoredOutside(box))
        return;
    box->setProperty(kOutside, false);
    box->setRange(FieldMinimum(box), FieldMaximum(box));
    UpdateMark(box);
}

void Watch(QSpinBox* box)
{
    if (box->property(kWatched).toBool())
        return;
    box->setProperty(kWatched, true);
    QObject::connect(box, &QSpinBox::valueChanged, box, [box] { UpdateMark(box); });
    QObject::connect(box, &QSpinBox::editingFinished, box, [box] { NarrowWhenChanged(box); });
}
} // namespace

void ShowStoredValue(QSpinBox* box, int value)
{
    if (!HasFieldRange(box))
        SetFieldRange(box, box->minimum(), box->maximum());
    ShowStoredValue(box, value, FieldMinimum(box), FieldMaximum(box));
}

void ShowStoredValue(QSpinBox* box, int value, int minimum, int maximum)
{
    SetFieldRange(box, minimum, maximum);
    Watch(box);
    const bool outside = value < minimum || value > maximum;
    box->setProperty(kStored, value);
    box->setProperty(kOutside, outside);
    box->setRange(std::min(value, minimum), std::max(value, maximum));
    box->setValue(value);
    UpdateMark(box);
    if (outside && box->property("fyxMarked").toBool())
        box->setToolTip(OutsideHint(box)); // the value may differ from the last mark's
}

bool KeepsStoredValue(QSpinBox* box)
{
    box->interpretText();
    return ShowsStoredOutside(box);
}

int FieldValue(QSpinBox* box)
{
    box->interpretText();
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
    const int value = FieldValue(box);
    {
        const QSignalBlocker block(box);
        if (box->property(kOutside).toBool() && !ShowsStoredOutside(box)) {
            box->setProperty(kOutside, false);
            box->setRange(FieldMinimum(box), FieldMaximum(box));
        }
        box->setValue(value);
    }
    UpdateMark(box);
    return value;
}
