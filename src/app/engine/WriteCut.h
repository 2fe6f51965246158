#pragma once
// A write cut off after part of it went in: the device stopped answering,
// or its line went, with records still to go.  The device holds the records
// it took and none of the rest, neither the configuration it had nor the one
// written: the end says how far the write got, and which record it stopped
// at.

#include <QString>
#include <QStringList>

struct TWriteCut
{
    bool Whole = true;  // a whole write; otherwise the write of an editor's change
    int Taken = 0;      // the records the device took
    // The first record not taken (the request the device left unanswered),
    // as the status line names it and as the log does; empty when none
    // waited.
    QString FirstShort;
    QString FirstLogged;
    // Why it was cut off: the message the exchange ended with.
    QString Reason;

    // What the status line says, its fullest form first, and the whole text
    // its hint and the log give.
    QStringList StatusForms() const;
    QString Logged() const;

private:
    QString Head() const;
    QString Progress(const QString& first) const;
};
