#pragma once
// Refusals of an editor's Apply that name the field at fault: the field takes
// the focus (an edit's text selected) before the edit error is thrown, so
// that the user, told what is wrong, is in the field to correct it.

#include <QString>

class QWidget;

// "Ошибка параметра '" + caption + "':\n" + reason, the field focused.
[[noreturn]] void RefuseField(QWidget* field, const QString& caption, const QString& reason);
// A plain refusal text, the field focused.
[[noreturn]] void RefuseFieldText(QWidget* field, const QString& text);
