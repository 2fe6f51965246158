/*
 * Builds six line edits that together hold a six-byte key as hexadecimal text, and moves the key
 * between them and a byte array. MakeHexKeyEdits creates and wires the fields; the other functions
 * work on the array it returns and keep no state, so between calls the key lives in the texts.
 * ReadHexKey and BadHexKeyEdit judge a field by the same HexByte, so when the first refuses, the
 * second finds the field to point at.
 */
#include "editors/HexKeyEdits.h"

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace {
class SelectOnFocus : public QObject
{
public:
    using QObject::QObject;
    // Selecting waits for the event loop, because a mouse click that brings the focus goes on to
    // place the cursor and would drop a selection made here.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        return QObject::eventFilter(watched, event);
    }
};
// The next control in tab order that takes the focus.
void FocusNext(QWidget* from)
{
    // The focus chain is a ring, so the walk ends back at the start and leaves the focus alone
    // when no other control fits.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}
}  // namespace

THexKeyEdits MakeHexKeyEdits(QWidget* parent, const std::function<void()>& changed)
{
    auto* validator = new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,2}"), parent);
    auto* selectOnFocus = new SelectOnFocus(parent);
    THexKeyEdits edits{};
    for (int i = 0; i < 6; ++i) {
        auto* e = new QLineEdit("00", parent);
        e->setObjectName("EKEdit" + QString::number(i + 1));
        e->setMaxLength(2);
        // Two digits wide (with room for the frame), not the row's width.
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 12);
        e->setEchoMode(QLineEdit::Password);
        e->setValidator(validator);
        e->installEventFilter(selectOnFocus);
        // textEdited comes only from user input, so setText in ShowHexKey or ClearHexKey neither
        // calls changed nor moves the focus. Retyping the first digit of a full field leaves the
        // cursor at 1, and the focus stays.
        QObject::connect(e, &QLineEdit::textEdited, parent, [parent, e, changed] {
            if (changed)
                changed();
            if (e->text().size() == 2 && e->cursorPosition() == 2)
                FocusNext(e);
        });
        edits[size_t(i)] = e;
    }
    return edits;
}

void ShowHexKey(const THexKeyEdits& edits, const quint8* key)
{
    for (int i = 0; i < 6; ++i)
        edits[size_t(i)]->setText(QStringLiteral("%1").arg(uint(key[i]), 2, 16, QLatin1Char('0')).toUpper());
}

bool HexKeyPresent(const THexKeyEdits& edits)
{
    // The loop does not stop at the first hit, since each field may need its reset to "00".
    bool any = false;
    for (QLineEdit* e : edits) {
        bool ok = false;
        const uint v = e->text().toUInt(&ok, 16);
        if (!ok || v == 0)
            e->setText("00");
        else
            any = true;
    }
    return any;
}

namespace {
// Empty text gives no byte; a single digit counts, so "A" reads as 10.
std::optional<quint8> HexByte(const QLineEdit* edit)
{
    const QString text = edit->text().trimmed();
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    if (!ok || text.size() > 2 || v > 0xFF)
        return std::nullopt;
    return quint8(v);
}
}  // namespace

bool ReadHexKey(const THexKeyEdits& edits, quint8* key)
{
    quint8 bytes[6];
    for (int i = 0; i < 6; ++i) {
        const std::optional<quint8> v = HexByte(edits[size_t(i)]);
        if (!v)
            return false;
        bytes[i] = *v;
    }
    std::copy(bytes, bytes + 6, key);
    return true;
}

QLineEdit* BadHexKeyEdit(const THexKeyEdits& edits)
{
    for (QLineEdit* edit : edits)
        if (!HexByte(edit))
            return edit;
    return nullptr;
}

void ClearHexKey(const THexKeyEdits& edits)
{
    for (QLineEdit* e : edits)
        e->setText("00");
}

void SetHexKeyMasked(const THexKeyEdits& edits, bool masked)
{
    for (QLineEdit* e : edits)
        e->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

QString HexKeyDigits(const THexKeyEdits& edits)
{
    QString digits;
    // Fields 01, 02, 03, 04, 05, 06 give 060504030201.
    for (int i = 5; i >= 0; --i)
        digits += edits[size_t(i)]->text();
    return digits;
}
