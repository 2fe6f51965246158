/*
 * Polls a device once a second and paints sixteen inputs from its two kinds of reply. Timer1
 * drives Poll, which queues a query for the record NextStateCode names; ShowState and
 * ShowMeasurements each name the other record for the next poll, so the two alternate as replies
 * come in. Both also rewind MissCountdown, which Poll counts down to notice a silent device. They
 * write to the same fields and pictures, and each leaves alone what its own codes do not describe,
 * so an input's look may combine both replies.
 */
#include "models/older/StatWuzForm.h"

#include "app/engine/SessionEngine.h"
#include "pages/StatePoll.h"
#include "pages/SystemNumbers.h"
#include "protocol/Bytes.h"
#include "protocol/Request.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <bit>
#include <cmath>

namespace {
constexpr int kInputs = 16;
constexpr int kPollInterval = 1000;
constexpr int kMissedPolls = 5;
constexpr quint8 kStateCode = 137, kMeasureCode = 138;
// The state record has 8 bytes ahead of one code byte per input (8 + 16 = 24); the measured record
// has 5 bytes per input (16 * 5 = 80).
constexpr int kStateLength = 24, kMeasureLength = 80;

const QColor kSilver(192, 192, 192);

// The two pictures of an input: a thermometer and a padlock.
QPixmap Picture(bool thermometer)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    if (thermometer) {
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(13, 3, 6, 20), 3, 3);
        p.setBrush(Qt::red);
        p.drawEllipse(QRectF(10, 20, 12, 10));
        p.drawRect(QRectF(15, 10, 2, 12));
    } else {
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree from three o'clock, counter-clockwise: 180 * 16
        // is the upper half. The two lines carry its ends down to y 15, and the body, drawn last,
        // covers them from y 14.
        p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
        p.drawLine(QPointF(9, 11), QPointF(9, 15));
        p.drawLine(QPointF(23, 11), QPointF(23, 15));
        p.setBrush(QColor(218, 165, 32));
        p.drawRect(QRectF(6, 14, 20, 15));
    }
    return pixmap;
}

QLineEdit* HiddenField(QFormLayout* form, const char* name, const QString& caption)
{
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setObjectName(name);
    auto* label = new QLabel(caption);
    form->addRow(label, edit);
    edit->setVisible(false);
    label->setVisible(false);
    return edit;
}

// A float as " 0.0000" would print it, with the system's decimal separator: "NAN" (or "INF") when not a number.
QString Fixed4(float value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    return " " + SystemDecimal(double(value), 4);
}
}  // namespace

TStatWuzForm::TStatWuzForm(TSessionEngine* main)
    : TEditForm(nullptr), GroupBox1(new QGroupBox("Состояния входов ")), main_(main)
{
    setObjectName("StatWuzForm");
    setWindowTitle("Состояние прибора");
    QFont font = GroupBox1->font();
    font.setPixelSize(19);
    GroupBox1->setFont(font);

    auto* grid = new QGridLayout(GroupBox1);
    const QPixmap thermometer = Picture(true), padlock = Picture(false);
    for (int i = 0; i < kInputs; ++i) {
        const QString n = QString::number(i + 1);
        auto* panel = new QWidget;
        panel->setFixedSize(32, 32);
        auto* stack = new QStackedLayout(panel);
        stack->setStackingMode(QStackedLayout::StackAll);
        auto* t = new QLabel;
        t->setObjectName("I" + n);
        t->setPixmap(thermometer);
        auto* l = new QLabel;
        l->setObjectName("I" + n + "_2");
        l->setPixmap(padlock);
        stack->addWidget(t);
        stack->addWidget(l);
        t->setVisible(false);
        l->setVisible(false);
        auto* edit = new QLineEdit;
        edit->setReadOnly(true);
        edit->setObjectName("Inp" + n);
        // Two blocks of eight rows, three grid columns each (number, picture, field): input 10 has
        // i = 9, so row 1 and column 3.
        const int row = i % 8, column = (i / 8) * 3;
        grid->addWidget(new QLabel(n), row, column);
        grid->addWidget(panel, row, column + 1);
        grid->addWidget(edit, row, column + 2);
        Inp.push_back(edit);
        Thermometer.push_back(t);
        Padlock.push_back(l);
    }
    // Kept before any colouring, as the base of the palettes Look builds.
    plain_ = Inp.front()->palette();

    auto* figures = new QFormLayout;
    InV = HiddenField(figures, "InV", "Напряжение питания, В");
    KSW = HiddenField(figures, "KSW", "КСВ");
    OutPow = HiddenField(figures, "OutPow", "Выходная мощность");
    ClockV = HiddenField(figures, "ClockV", "Напряжение батареи часов, В");
    AccV = HiddenField(figures, "AccV", "Напряжение аккумулятора, В");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(figures);
    layout->addStretch();

    Timer1.setInterval(kPollInterval);
    connect(&Timer1, &QTimer::timeout, this, &TStatWuzForm::Timer1Timer);
    if (main_) {
        Timer1.start();
        Poll(true);
    }
}

TStatWuzForm::~TStatWuzForm()
{
    StopPolling();
}

void TStatWuzForm::closeEvent(QCloseEvent* event)
{
    StopPolling();
    TEditForm::closeEvent(event);
}

void TStatWuzForm::StopPolling()
{
    // Runs from closeEvent and again from the destructor; the second call finds nothing to stop.
    // In this class only the constructor starts and connects the timer, so a closed form does not
    // resume polling when shown again.
    Timer1.stop();
    disconnect(&Timer1, nullptr, this, nullptr);
}

// ---- polling -----------------------------------------------------------------------------

void TStatWuzForm::Poll(bool opened)
{
    // Zero means no countdown is running: until the first reply the queries just go on. A reply
    // sets 5; the next four polls bring it to 1 and still query, the fifth reaches 0, clears the
    // display and sends nothing. ShowState sets 5 again there, so the sixth poll queries, for the
    // measured values.
    if (MissCountdown != 0 && --MissCountdown == 0) {
        ShowState(nullptr, 0);
        return;
    }
    QueueStatePoll(main_, opened, FirstPollMade, quint8(NextStateCode));
}

// ---- display -------------------------------------------------------------------------------

bool TStatWuzForm::StateLook(int code, QString* text, QColor* background, QColor* foreground)
{
    struct Row
    {
        const char* Text;
        QColor Background, Foreground;  // invalid: the system's
    };
    static const Row rows[] = {
        {" Активный", {}, {}},
        {" Пассивный", kSilver, {}},
        {" Восстановлен", QColor(0, 128, 0), QColor(255, 255, 0)},
        {" Сработал", QColor(255, 0, 0), QColor(255, 255, 0)},
        {" Замкнут", kSilver, {}},
        {" Обрыв", Qt::black, Qt::white},
        {" Исключен", kSilver, {}},
        {" Неисправен", Qt::black, Qt::white},
    };
    // Code 10 stands outside the table of 0 to 7. Other codes return false and leave the three
    // outputs as they were.
    if (code == 10) {
        *text = " Эл. ключ";
        *background = *foreground = QColor();
        return true;
    }
    if (code < 0 || code > 7)
        return false;
    *text = rows[code].Text;
    *background = rows[code].Background;
    *foreground = rows[code].Foreground;
    return true;
}

void TStatWuzForm::Look(int input, const QString& text, const QColor& background, const QColor& foreground)
{
    QLineEdit* edit = Inp[size_t(input)];
    // Starts from the plain palette, not the field's current one: otherwise the red of an earlier
    // alarm would stay under a state with no colours of its own.
    QPalette palette = plain_;
    if (background.isValid())
        palette.setColor(QPalette::Base, background);
    if (foreground.isValid())
        palette.setColor(QPalette::Text, foreground);
    edit->setPalette(palette);
    edit->setText(text);
}

void TStatWuzForm::WindowLook(int input, const QString& text)
{
    Look(input, text, {}, {});
}

void TStatWuzForm::PassiveLook(int input)
{
    Look(input, " Пассивный", kSilver, {});
}

void TStatWuzForm::ShowPadlock(int input)
{
    Padlock[size_t(input)]->setVisible(true);
    Thermometer[size_t(input)]->setVisible(false);
}

void TStatWuzForm::ShowThermometer(int input)
{
    Thermometer[size_t(input)]->setVisible(true);
    Padlock[size_t(input)]->setVisible(false);
}

void TStatWuzForm::Clear()
{
    for (int i = 0; i < kInputs; ++i) {
        Inp[size_t(i)]->setText("-");
        Thermometer[size_t(i)]->setVisible(false);
        Padlock[size_t(i)]->setVisible(false);
    }
    for (QLineEdit* e : {InV, KSW, OutPow, ClockV, AccV})
        e->setText("-");
}

// A reply (or its absence) answers the query: the next one asks for the
// other record.  Nothing here ends the engine's exchange: the query is the
// last request its poll queued, and whatever else is queued goes on.
void TStatWuzForm::ShowState(const quint8* data, int count)
{
    // Set before the reply is checked, so a short or absent one also restarts the countdown and
    // passes the turn to the measured values.
    MissCountdown = kMissedPolls;
    NextStateCode = kMeasureCode;
    if (!data || count < kStateLength) {
        Clear();
        return;
    }
    // Voltages come in hundredths, low byte first: 1234 stands for 12.34 V.
    InV->setText(SystemDecimal(GetLe16(data) * 0.01, 2));
    ClockV->setText(SystemDecimal(GetLe16(data + 2) * 0.01, 2));
    for (int i = 0; i < kInputs; ++i) {
        // Read as signed: bytes from 128 up turn negative, match no state and leave the field
        // alone. Codes 8 and 9 set just the thermometer; the text stays for ShowMeasurements to
        // fill.
        const int code = qint8(data[8 + i]);
        QString text;
        QColor background, foreground;
        if (StateLook(code, &text, &background, &foreground))
            Look(i, text, background, foreground);
        else if (code == 8 || code == 9)
            ShowThermometer(i);
    }
}

void TStatWuzForm::ShowMeasurements(const quint8* data, int count)
{
    MissCountdown = kMissedPolls;
    NextStateCode = kStateCode;
    if (!data || count < kMeasureLength) {
        Clear();
        return;
    }
    for (int i = 0; i < kInputs; ++i) {
        // An entry is a kind byte, then the four bytes of a float, low byte first; input 3 (i = 2)
        // starts at byte 10.
        const quint8* entry = data + 5 * i;
        const int kind = qint8(entry[0]);
        const float value = std::bit_cast<float>(GetLe32(entry + 1));
        switch (kind) {
        case 1:
        case 2:
        case 3: {
            const QString text = Fixed4(value);
            // Kinds 1 to 3 show a missing number as blank, where kind 5 prints NAN.
            WindowLook(i, text == "NAN" ? " " : text);
            break;
        }
        case 4:
            // Cut toward zero, not rounded: 12.9 shows 12 and -0.5 shows 0. The finite check comes
            // first because NaN and infinity have no integer value to convert to.
            WindowLook(i, std::isfinite(value) ? " " + QString::number(qint64(std::trunc(double(value)))) : " ");
            break;
        case 5:
            WindowLook(i, Fixed4(value));
            break;
        case 6:
            ShowPadlock(i);
            break;
        case 7:
            WindowLook(i, " Эл. ключ");
            ShowPadlock(i);
            break;
        default:
            // Kind 0 and negative kinds look passive with the pictures untouched; 8 and above also
            // get the padlock.
            PassiveLook(i);
            if (kind > 7)
                ShowPadlock(i);
            break;
        }
    }
}
