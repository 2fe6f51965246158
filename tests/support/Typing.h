#pragma once
// Typing into a field the way a user does.

#include <QLineEdit>
#include <QString>
#include <QTest>

// The field focused, its old text selected and erased, the new text typed.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// The old text selected and deleted, the new text sent a character at a time
// (QTest::keyClicks refuses Cyrillic).
inline void TypeChars(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
