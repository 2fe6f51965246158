/*
 * Moves the focus to the refused field and throws TEditError; a null field skips the focus step,
 * but the error is still thrown.
 */
#include "pages/FieldError.h"

#include "pages/EditForm.h"

#include <QLineEdit>

void RefuseField(QWidget* field, const QString& caption, const QString& reason)
{
    RefuseFieldText(field, "Ошибка параметра '" + caption + "':\n" + reason);
}

void RefuseFieldText(QWidget* field, const QString& text)
{
    if (field) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
    }
    throw TEditError(text);
}
