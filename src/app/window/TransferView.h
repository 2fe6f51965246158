#pragma once
// What a transfer shows in the main window — the protocol log pane and the
// progress bar — coalesced: the engine's lines and progress are collected
// and shown at most every IntervalMs, and at once when an exchange ends
// (the idle flag returns to 1) or the progress reaches its end.  A repaint
// then never stands between a reply and the next request.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QPlainTextEdit;
class QProgressBar;
class TSessionEngine;

class TTransferView : public QObject
{
    Q_OBJECT
public:
    TTransferView(TSessionEngine* engine, QPlainTextEdit* log, QProgressBar* progress, QObject* parent = nullptr);

    // Shows everything collected so far.
    void Flush();
    // The longest time a collected line or progress waits to be shown.
    int IntervalMs = 80;

private:
    void AddLine(const QString& line);
    void AppendToLast(const QString& text);
    void SetProgress(int position, int maximum);
    void Schedule();

    QPlainTextEdit* log_;
    QProgressBar* progress_;
    QTimer timer_;
    QStringList lines_;   // whole lines not yet shown
    QString tail_;        // text for the last line already shown
    int position_ = 0;
    int maximum_ = 0;
    bool progressDue_ = false;
};
