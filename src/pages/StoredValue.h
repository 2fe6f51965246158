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
//     StoreFieldByte(&record[0], PeriodUpDown);         // in Apply

#include <QtGlobal>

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

// A byte field's Apply: the value taken into *field, unless box keeps the
// stored value.
void StoreFieldByte(quint8* field, QSpinBox* box);

// The same for a list: a stored number that none of a drop-down list's items
// stands for (an access level of 9, a partition beyond the list) is shown as
// it is, in an extra item at the list's end ("7 (вне списка)"), marked, with
// a hint naming the value and the values the field takes.  While that item is
// current, an Apply stores nothing into the field.  Once the user picks an
// item of the list, the extra item goes and the list holds.
//
//     ShowStoredChoice(LevelCombo, level, level >= 1 && level <= 8 ? level - 1 : -1, "1…8");  // in Bind
//     if (!KeepsStoredChoice(LevelCombo))                                                      // in Apply
//         record[0] = quint8(LevelCombo->currentIndex() + 1);

class QComboBox;
class QString;

// Shows the list's item index, or where index is not one of the list's items
// (-1), storedValue as it is.  values names what the field takes (by default
// the item positions, "0…count-1").
void ShowStoredChoice(QComboBox* combo, int storedValue, int index);
void ShowStoredChoice(QComboBox* combo, int storedValue, int index, const QString& values);

// True while combo shows a stored value that none of its items stands for.
bool KeepsStoredChoice(const QComboBox* combo);

// The number of the list's own items (a stored value's item not counted).
int ListedChoices(const QComboBox* combo);

// A list whose items stand for the stored byte's values 0, 1, ...: the item
// of that index, or the value as it is where the list has no such item.
void ShowStoredIndex(QComboBox* combo, int index);
// Its Apply: the chosen item's index into *byte, unless the list keeps the
// stored value or shows no item.
void StoreChosenIndex(quint8* byte, const QComboBox* combo);
