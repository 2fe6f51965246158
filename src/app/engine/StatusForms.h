#pragma once
// Texts of a transfer's end as the status line shows them: each end comes in
// several forms, fullest first, and the line takes the fullest that fits.

#include <QString>
#include <QStringList>

// The forms of a message that names things: head + the first three, two or
// one of the names + tail, "и ещё N" counting the rest, and last the bare
// text without names.
QStringList NamedForms(const QString& head, const QStringList& names, const QString& tail, const QString& bare);

// Relay table changes the node refused at an earlier write and has still not
// taken: said with every later write of an editor's change, which is then
// never all written.
struct TStillRefused
{
    QStringList Names;     // as the lists name them
    QStringList Answered;  // with the node's answers, as the log names them

    bool IsEmpty() const { return Names.isEmpty(); }
    // The forms of an end whose own changes the device took, after head.
    QStringList WrittenForms(const QString& head) const;
    // The forms of any other end, the still refused changes added to the
    // fullest.
    QStringList Added(QStringList forms) const;
    // What the log adds to the end's line.
    QString Logged() const;
};
