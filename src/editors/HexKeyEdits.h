#pragma once
// The six key fields of the user editors: two hexadecimal digits each,
// masked with '*', byte 0 (the least significant) in the first field.  A
// field selects its text when it gets the focus; typing its second digit
// moves the focus on.

#include <QString>
#include <array>
#include <functional>

class QLineEdit;
class QWidget;

using THexKeyEdits = std::array<QLineEdit*, 6>;

// Creates the six fields ("EKEdit1" .. "EKEdit6") with the parent; typing in
// one calls changed.
THexKeyEdits MakeHexKeyEdits(QWidget* parent, const std::function<void()>& changed);
// Shows six key bytes, byte 0 in the first field.
void ShowHexKey(const THexKeyEdits& edits, const quint8* key);
// Whether any field holds a non-zero value; fields holding zero or no
// number are set to "00".
bool HexKeyPresent(const THexKeyEdits& edits);
// Reads all six fields into key; false (key unchanged) when one holds no
// two-digit hexadecimal number.
bool ReadHexKey(const THexKeyEdits& edits, quint8* key);
// The first field that holds no two-digit hexadecimal number, or null.
QLineEdit* BadHexKeyEdit(const THexKeyEdits& edits);
void ClearHexKey(const THexKeyEdits& edits);
void SetHexKeyMasked(const THexKeyEdits& edits, bool masked);
// The twelve digits, most significant byte first.
QString HexKeyDigits(const THexKeyEdits& edits);
