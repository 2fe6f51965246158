#pragma once
// Modal dialogs, message boxes and beeps of the connection, profile and
// device list dialogs.  They all go through these functions, so that a test
// can answer a dialog or a question without an event loop of its own.

#include <QString>
#include <functional>
#include <utility>

class QDialog;
class QPushButton;
class QTreeWidget;
class QWidget;

enum class TBoxKind { Information, Error, Question };

struct TDialogHooks
{
    // Replaces QDialog::exec; returns the dialog's result.
    static inline std::function<int(QDialog& dialog)> Exec;
    // Replaces the message boxes (information and error boxes; questions are
    // answered by Question).
    static inline std::function<void(TBoxKind kind, const QString& text)> Message;
    // Replaces the Yes/No question box; true for Yes.
    static inline std::function<bool(const QString& text)> Question;
    static inline std::function<void()> Beep;
};

// Shows the dialog modally and returns its result (QDialog::Accepted for OK).
int ExecModal(QDialog& dialog);
// A message box with an OK button under the application title.
void ShowInfoBox(QWidget* parent, const QString& text);
void ShowErrorBox(QWidget* parent, const QString& text);
// A Yes/No question under the application title; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);
// The same for a question whose Yes removes something: No is the default
// button.
bool AskRiskyYesNo(QWidget* parent, const QString& text);
void Beep();

// The dialog's buttons "ОК" (the default button; the caller connects it to its
// checks) and "Отмена" (closes the dialog with Cancel).
std::pair<QPushButton*, QPushButton*> MakeOkCancel(QDialog* dialog);
// Makes a list's columns as wide as their captions and texts (the user can
// still resize them) and widens its dialog to show them all.
void FitColumns(QTreeWidget* list);
