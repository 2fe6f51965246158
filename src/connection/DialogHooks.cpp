/*
 * Puts a replaceable hook in front of each modal dialog, message box, question and beep: a set
 * TDialogHooks function answers instead of Qt, an empty one lets the real call through. The hooks
 * are static and shared by the whole program, so one stays in force until it is reset. Two layout
 * helpers for dialogs stand beside them.
 */
#include "connection/DialogHooks.h"

#include "app/window/MainForm.h"
#include "pages/SmallDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTreeWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>

int ExecModal(QDialog& dialog)
{
    if (TDialogHooks::Exec)
        return TDialogHooks::Exec(dialog);
    return dialog.exec();
}

namespace {
void Box(QWidget* parent, TBoxKind kind, const QString& text)
{
    if (TDialogHooks::Message) {
        TDialogHooks::Message(kind, text);
        return;
    }
    const QString title = ApplicationTitle;
    if (kind == TBoxKind::Error)
        QMessageBox::critical(parent, title, text);
    else
        QMessageBox::information(parent, title, text);
}
}  // namespace

void ShowInfoBox(QWidget* parent, const QString& text) { Box(parent, TBoxKind::Information, text); }

void ShowErrorBox(QWidget* parent, const QString& text) { Box(parent, TBoxKind::Error, text); }

namespace {
bool Ask(QWidget* parent, const QString& text, bool risky)
{
    // The hook gets only the text, so it cannot tell a risky question from a plain one.
    if (TDialogHooks::Question)
        return TDialogHooks::Question(text);
    return AskYesNoBox(parent, text, risky);
}
}  // namespace

bool AskYesNo(QWidget* parent, const QString& text) { return Ask(parent, text, false); }

bool AskRiskyYesNo(QWidget* parent, const QString& text) { return Ask(parent, text, true); }

void Beep()
{
    if (TDialogHooks::Beep)
        TDialogHooks::Beep();
    else
        QApplication::beep();
}

std::pair<QPushButton*, QPushButton*> MakeOkCancel(QDialog* dialog)
{
    auto* ok = new QPushButton("ОК", dialog);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Отмена", dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

void FitColumns(QTreeWidget* list)
{
    QHeaderView* header = list->header();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    int total = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
        // A hidden column takes no room and must not widen the dialog.
        if (list->isColumnHidden(c))
            continue;
        list->resizeColumnToContents(c);
        total += list->columnWidth(c);
    }
    QWidget* window = list->window();
    // The last term is what the window needs around the list. Example: columns 500, frame 1,
    // scroll bar 17, window 400 and list 380 give 500 + 2 + 17 + 20 = 539.
    const int wanted = total + list->frameWidth() * 2 + list->verticalScrollBar()->sizeHint().width() +
                       (window->width() - list->width());
    // The window is only ever widened, and a list that is its own window keeps its size.
    if (window != list && window->width() < wanted)
        window->resize(wanted, window->height());
}
