#pragma once
// A value read from the device or a file that a field's range would not take
// (a repeat period of 0 where the field starts at 15, an address above its
// maximum) is shown as it is: the field's range widens to the value, the
// field is marked and its hint names the value and the range.  While the
// field still shows that value, an Apply stores nothing into it, so the
// device gets back what it holds.  Once the user changes the field, its own
// range holds again (at the end of the edit the range narrows and the value
// is kept within it).
//
//     ShowStoredValue(PeriodUpDown, record[0]);        // in Bind
//     if (!KeepsStoredValue(PeriodUpDown))              // in Apply
//         record[0] = quint8(FieldValue(PeriodUpDown));

class QSpinBox;

// Shows value in box.  The field's own range is the box's range at the first
// call (or the one given); later calls keep it.
void ShowStoredValue(QSpinBox* box, int value);
void ShowStoredValue(QSpinBox* box, int value, int minimum, int maximum);

// True while box shows a stored value outside the field's range that the user
// has not changed: Apply leaves the stored value as it is.
bool KeepsStoredValue(QSpinBox* box);

// The box's value (typed text taken first) within the field's range.
int FieldValue(QSpinBox* box);

// The field's own range (the box's range where no stored value widened it).
int FieldMinimum(const QSpinBox* box);
int FieldMaximum(const QSpinBox* box);

// The box's value within the field's range for an Apply that stores it
// (call it only when KeepsStoredValue is false): the field then shows what
// was stored, plain, and its own range holds, as at the end of an edit.  It
// changes the box without signals, so an Apply that has just cleared the
// page's change mark keeps it cleared.
//
//     if (!KeepsStoredValue(PeriodUpDown))
//         record[0] = quint8(TakeFieldValue(PeriodUpDown));
int TakeFieldValue(QSpinBox* box);
