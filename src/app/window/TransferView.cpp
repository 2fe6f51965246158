/*
 * Collects the engine's log text and progress and shows them in batches. The engine's signals only
 * store values and arm a one-shot timer; Flush, run by that timer, by the end of an exchange or by
 * a boundary progress value, moves everything into the widgets and empties the stores.
 */
#include "app/window/TransferView.h"

#include "app/engine/SessionEngine.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>

TTransferView::TTransferView(TSessionEngine* engine, QPlainTextEdit* log, QProgressBar* progress, QObject* parent)
    : QObject(parent), log_(log), progress_(progress)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TTransferView::Flush);
    connect(engine, &TSessionEngine::logLine, this, &TTransferView::AddLine);
    connect(engine, &TSessionEngine::logAppend, this, &TTransferView::AppendToLast);
    connect(engine, &TSessionEngine::progressChanged, this, &TTransferView::SetProgress);
    connect(engine, &TSessionEngine::idleChanged, this, [this](int idle) {
        if (idle == 1)
            Flush();
    });
}

void TTransferView::AddLine(const QString& line)
{
    lines_.append(line);
    Schedule();
}

void TTransferView::AppendToLast(const QString& text)
{
    // With no unshown line, the text continues the line already on screen and waits in tail_.
    if (lines_.isEmpty())
        tail_ += text;
    else
        lines_.last() += text;
    Schedule();
}

void TTransferView::SetProgress(int position, int maximum)
{
    position_ = position;
    maximum_ = maximum;
    progressDue_ = true;
    // A new transfer's start and a transfer's end are shown at once.
    if (position == 0 || position >= maximum)
        Flush();
    else
        Schedule();
}

void TTransferView::Schedule()
{
    // Not restarted by later changes: a long transfer still shows its
    // progress every IntervalMs.
    if (!timer_.isActive())
        timer_.start(IntervalMs);
}

void TTransferView::Flush()
{
    timer_.stop();
    if (progressDue_) {
        progressDue_ = false;
        // A maximum of 0 becomes 1, since a range of 0 to 0 turns QProgressBar into a busy
        // indicator.
        progress_->setMaximum(qMax(1, maximum_));
        progress_->setValue(position_);
    }
    // The tail goes in before the new lines; after them, the line it continues would no longer be
    // the last.
    if (!tail_.isEmpty()) {
        QTextCursor cursor(log_->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(tail_);
        tail_.clear();
    }
    if (!lines_.isEmpty()) {
        log_->appendPlainText(lines_.join(u'\n'));
        lines_.clear();
    }
}
