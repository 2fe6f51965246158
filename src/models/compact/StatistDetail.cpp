/*
 * Polls a device's state on a timer and paints the reply as labels and small pictures: supply,
 * guard mode, inputs, alarm flags and, in GSM variants, the SIM card and the link. A TVariant
 * chooses which widgets the constructor builds, and the later methods must respect the same
 * choice. Timer1Timer counts ticks, animates the link and calls Poll, which queues the read; the
 * answer comes back through ShowState. ShowState renews LastReply and LastSession, and their age
 * decides when the panel blanks itself and when the session is re-opened. Requests queued here are
 * remembered, so that the next poll withdraws its own and leaves those of other exchanges.
 */
#include "models/compact/StatistDetail.h"

#include "app/engine/SessionEngine.h"
#include "connection/RemoteProfile.h"
#include "pages/SystemNumbers.h"
#include "protocol/Bytes.h"
#include "protocol/Request.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace {
constexpr int kSilentMs = 30000;    // replies stopped: the panel blanks itself
constexpr int kSessionMs = 10000;   // replies stopped: the receiver link re-opens the session
constexpr quint8 kStateFirstByte = 4;
constexpr quint8 kStartSession = 3;

const QColor kGrey(128, 128, 128);
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);
const QColor kOlive(128, 128, 0);

// The pictures the panel copies into its visible images: a small drawing per
// template, with the template's name kept on the label that shows it.
struct TPicture
{
    QColor Fill;
    const char* Mark;
};

// The table is built on the first call and kept. It holds colours and text but no pixmaps; Draw
// makes those when a picture is taken.
const std::map<QString, TPicture>& Pictures()
{
    static const std::map<QString, TPicture> pictures = {
        {"ImageInit", {QColor(200, 200, 200), "…"}},
        {"ImageRegister", {QColor(255, 220, 120), "R"}},
        {"ImageGprs", {QColor(120, 180, 255), "G"}},
        {"ImageServerStConnect", {QColor(160, 220, 160), "S"}},
        {"ImageServerConnect", {QColor(0, 170, 0), "S"}},
        {"ImageNot", {QColor(220, 220, 220), "×"}},
        {"AccImage", {QColor(255, 200, 0), "Акк"}},
        {"ExtPowImage", {QColor(90, 160, 255), "~"}},
        {"Secure", {QColor(220, 40, 40), "О"}},
        {"Unsecure", {QColor(40, 160, 40), "Д"}},
        {"ImageClosed", {QColor(80, 190, 80), "З"}},
        {"ImagePass", {QColor(190, 190, 190), "П"}},
        {"ImageOpen", {QColor(230, 60, 60), "Р"}},
        {"ImageBroken", {QColor(150, 100, 40), "Н"}},
        {"ImageObryv", {QColor(120, 60, 160), "О"}},
        {"ImageKZ", {QColor(40, 40, 40), "КЗ"}},
        {"ImageClosedFire", {QColor(255, 170, 60), "З"}},
        {"ImagePassFire", {QColor(240, 210, 170), "П"}},
        {"ImageOpenFire", {QColor(255, 80, 0), "Р"}},
        {"ImageBrokenFire", {QColor(190, 120, 40), "Н"}},
        {"Device", {QColor(200, 200, 230), "▣"}},
        {"Sim", {QColor(230, 210, 120), ""}},
        {"Shift", {QColor(0, 128, 0), "●"}},
    };
    return pictures;
}

// The mark is white on a dark fill and black on a light one. Lightness is the mean of the largest
// and smallest colour component: (0, 170, 0) gives 85 and a white mark, (120, 60, 160) gives 110
// and a black one.
QPixmap Draw(const TPicture& p)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(p.Fill);
    painter.setPen(p.Fill.darker(150));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    painter.setPen(p.Fill.lightness() < 100 ? Qt::white : Qt::black);
    painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QString::fromUtf8(p.Mark));
    return pixmap;
}

// Changes one role in a copy of the label's palette, so a background set earlier, as in Warning,
// is kept.
void SetColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* Warning(const QString& text)
{
    auto* label = new QLabel(text);
    // Without this the red Window colour would not be painted, since a label normally leaves its
    // background to its parent.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::red);
    palette.setColor(QPalette::WindowText, Qt::yellow);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A framed group with its caption on a grey title panel under it.
QFrame* Group(const QString& caption, QLayout* content, QLabel** title = nullptr)
{
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::Box);
    auto* box = new QVBoxLayout(frame);
    box->addLayout(content);
    auto* label = new QLabel(caption);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    label->setPalette(palette);
    box->addWidget(label);
    if (title)
        *title = label;
    return frame;
}
}  // namespace

// Builds all widgets first and calls FormCreate last, because that blanks the widgets and may
// start polling at once. main may be null: the panel then uses the system clock and never polls.
TStatistDetailForm::TStatistDetailForm(TSessionEngine* main, const TVariant& variant, const std::vector<bool>& fire)
    : TEditForm(nullptr), variant_(variant), main_(main), fire_(fire)
{
    setObjectName(variant_.FormName);
    // ShowState indexes fire_ by input without a check, so the list gets exactly one flag per
    // input. Missing flags count as not fire, surplus ones are dropped.
    fire_.resize(size_t(variant_.Inputs), false);
    const bool gsm = variant_.Gsm;

    auto* top = new QHBoxLayout;
    // The widgets of this block exist only in GSM variants, so code that uses them must test
    // variant_.Gsm first, or ImageShift as the animation does.
    if (gsm) {
        auto* sim = new QGridLayout;
        Image1 = new QLabel;
        Image1->setObjectName("Image1");
        TakePicture(Image1, "Sim");
        NumSimEdit = new QLineEdit;
        NumSimEdit->setObjectName("NumSimEdit");
        NumSimEdit->setReadOnly(true);
        NumSimEdit->setMaximumWidth(30);
        sim->addWidget(Image1, 0, 0, Qt::AlignCenter);
        // Shares the grid cell of the SIM picture, so the number lies on top of it.
        sim->addWidget(NumSimEdit, 0, 0, Qt::AlignCenter);
        top->addWidget(Group("SIM карта", sim));

        auto* level = new QVBoxLayout;
        auto* panel1 = new QWidget;
        panel1->setObjectName("Panel1");
        auto* bars = new QHBoxLayout(panel1);
        bars->setSpacing(2);
        // The bars grow from 6 to 30 pixels in steps of 4, and Seg keeps them from the shortest to
        // the tallest, the order in which ShowGsmLevel lights them.
        for (int i = 0; i < 7; ++i) {
            auto* bar = new QFrame;
            bar->setObjectName("Seg" + QString::number(i + 1));
            bar->setFixedSize(6, 6 + 4 * i);
            bar->setAutoFillBackground(true);
            bars->addWidget(bar, 0, Qt::AlignBottom);
            Seg[size_t(i)] = bar;
        }
        level->addWidget(panel1);
        GSMLevelLabel = new QLabel;
        GSMLevelLabel->setObjectName("GSMLevelLabel");
        level->addWidget(GSMLevelLabel);
        top->addWidget(Group("Уровень GSM", level));

        auto* link = new QVBoxLayout;
        auto* row = new QHBoxLayout;
        Image3 = new QLabel;
        TakePicture(Image3, "Device");
        Label4 = new QLabel("-----------------");
        // The marker is a child of the dashed label and in no layout. Its position is therefore
        // relative to that label, and StepLinkAnimation can move it freely.
        ImageShift = new QLabel(Label4);
        TakePicture(ImageShift, "Shift");
        ImageShift->setFixedSize(12, 12);
        ImageShift->setScaledContents(true);
        ImageNet = new QLabel;
        for (auto [w, name] : {std::pair{Image3, "Image3"}, {Label4, "Label4"}, {ImageShift, "ImageShift"},
                               {ImageNet, "ImageNet"}})
            w->setObjectName(name);
        row->addWidget(Image3);
        row->addWidget(Label4);
        row->addWidget(ImageNet);
        link->addLayout(row);
        GSMState = new QLabel;
        GSMState->setObjectName("GSMState");
        link->addWidget(GSMState);
        top->addWidget(Group(QString::fromUtf8(variant_.LinkCaption), link));
    }

    auto* middle = new QHBoxLayout;
    auto* power = new QGridLayout;
    OutVL = new QLabel;
    OutVL->setObjectName("OutVL");
    LevelLabel = new QLabel;
    LevelLabel->setObjectName("LevelLabel");
    PowImage = new QLabel;
    PowImage->setObjectName("PowImage");
    DischLabel = Warning(" Разряжен ");
    DischLabel->setObjectName("DischLabel");
    power->addWidget(PowImage, 0, 0, 2, 1);
    power->addWidget(OutVL, 0, 1);
    power->addWidget(LevelLabel, 1, 1);
    power->addWidget(DischLabel, 2, 0, 1, 2);
    middle->addWidget(Group("Питание", power));

    auto* mode = new QGridLayout;
    SecImage = new QLabel;
    SecImage->setObjectName("SecImage");
    ModeLabel = new QLabel;
    ModeLabel->setObjectName("ModeLabel");
    DelayLabel = new QLabel;
    DelayLabel->setObjectName("DelayLabel");
    SetColour(DelayLabel, QColor(200, 160, 0));
    mode->addWidget(SecImage, 0, 0, 2, 1);
    mode->addWidget(ModeLabel, 0, 1);
    mode->addWidget(DelayLabel, 1, 1);
    ModeGroup = Group("Режим охраны", mode, &Panel9);
    ModeGroup->setObjectName("ModeGroup");
    Panel9->setObjectName("Panel9");
    middle->addWidget(ModeGroup);

    auto* inputs = new QHBoxLayout;
    // The three lists grow together, so index i in ImageInp, Inp and InpOm belongs to input i + 1.
    for (int i = 0; i < variant_.Inputs; ++i) {
        const QString n = QString::number(i + 1);
        auto* grid = new QVBoxLayout;
        auto* picture = new QLabel;
        picture->setObjectName("ImageInp" + n);
        auto* state = new QLabel;
        state->setObjectName("Inp" + n);
        auto* measure = new QLabel;
        measure->setObjectName("InpOm" + n);
        grid->addWidget(picture, 0, Qt::AlignCenter);
        grid->addWidget(state, 0, Qt::AlignCenter);
        grid->addWidget(measure, 0, Qt::AlignCenter);
        inputs->addWidget(Group("Вход " + n, grid));
        ImageInp.push_back(picture);
        Inp.push_back(state);
        InpOm.push_back(measure);
    }

    auto* flags = new QHBoxLayout;
    FireLabel = Warning(" Пожар ");
    FireLabel->setObjectName("FireLabel");
    SecLabel = Warning(" Тревога  ");
    SecLabel->setObjectName("SecLabel");
    AlertLabel = Warning(" Тревожная кнопка  ");
    AlertLabel->setObjectName("AlertLabel");
    // Hidden at first; the flags byte of a state record decides when they appear.
    for (QLabel* l : {FireLabel, SecLabel, AlertLabel}) {
        flags->addWidget(l);
        l->setVisible(false);
    }
    if (variant_.FirmwareNotice) {
        Label1 = Warning(" Необходимо обновить прошивку! ");
        Label1->setObjectName("Label1");
        Label1->setVisible(false);
        flags->addWidget(Label1);
    }
    flags->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(inputs);
    layout->addLayout(flags);
    layout->addStretch();

    TickCounter = 0;
    LastReply = Now();
    FormCreate();
}

// The panel may be destroyed without a close event, so polling is stopped here as well. After
// closeEvent the second FormClose finds nothing left to do.
TStatistDetailForm::~TStatistDetailForm()
{
    FormClose();
}

// Every timeout of the panel is measured with this clock, so the stored times and the current one
// stay comparable.
QDateTime TStatistDetailForm::Now() const
{
    return main_ ? main_->Now() : QDateTime::currentDateTime();
}

// Six leading bytes, one state code and two measurement bytes per input, and the flags byte: 7 + 3
// * 3 = 16 for three inputs. Variants with ModeInfoByte count two more, 24 for five inputs.
// ShowState gets no length, so the record passed to it must be at least this long.
int TStatistDetailForm::RecordLength() const
{
    return 7 + 3 * variant_.Inputs + (variant_.ModeInfoByte ? 2 : 0);
}

// Gives the name TakePicture stored on the label, or an empty string for a null label or one
// without a picture.
QString TStatistDetailForm::PictureOf(const QLabel* label)
{
    return label ? label->property("picture").toString() : QString();
}

// An unknown name leaves both the picture and the stored name as they were. The two change
// together, so PictureOf matches what the label holds.
void TStatistDetailForm::TakePicture(QLabel* target, const char* name)
{
    const auto it = Pictures().find(QString::fromLatin1(name));
    if (it == Pictures().end())
        return;
    target->setPixmap(Draw(it->second));
    target->setProperty("picture", it->first);
}

// The code comes from a signed byte, so it may be negative (0xFF arrives as -1). Anything outside
// 0 to 7 gives an empty text.
QString TStatistDetailForm::StateText(int code)
{
    static const char* const kTexts[] = {"Активен", "Пассивен", "Восстановлен", "Сработал",
                                         "Замкнут", "Обрыв",    "Исключен",     "Неисправен"};
    return code >= 0 && code < 8 ? QString::fromUtf8(kTexts[code]) : QString();
}

// ---- lifecycle ------------------------------------------------------------------

void TStatistDetailForm::FormCreate()
{
    // The connection is made here and cut in FormClose, so a stopped panel gets no further ticks.
    Timer1.setInterval(TickInterval);
    connect(&Timer1, &QTimer::timeout, this, &TStatistDetailForm::Timer1Timer);
    // Starts the count high so that the direct Timer1Timer call below polls at once, as long as
    // Spacing is under 1000.
    TickCounter = 1000;
    // Both silence periods begin when the panel opens. Without a reply, the session is re-opened
    // after 10 seconds at the earliest and the panel blanked after 30.
    LastReply = LastSession = Now();
    // Step 6 is the hidden one, so the first animation tick leaves the marker hidden and the
    // second shows it at its start.
    AnimationStep = 6;
    if (ImageShift)
        ImageShift->setVisible(false);
    ShowNoConnection();
    if (main_) {
        Timer1.start();
        Timer1Timer();
    }
}

void TStatistDetailForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    TEditForm::closeEvent(event);
}

void TStatistDetailForm::FormClose()
{
    Timer1.stop();
    disconnect(&Timer1, nullptr, this, nullptr);
}

// ---- display ---------------------------------------------------------------------

void TStatistDetailForm::ShowNoConnection()
{
    // Pictures are hidden, not cleared, so they keep their last drawing until ShowState shows them
    // again. Clearing GSMState also stops the link animation, which runs only while that label has
    // text.
    for (size_t i = 0; i < Inp.size(); ++i) {
        Inp[i]->clear();
        InpOm[i]->clear();
        ImageInp[i]->setVisible(false);
    }
    LevelLabel->clear();
    OutVL->clear();
    ModeLabel->clear();
    SecImage->setVisible(false);
    PowImage->setVisible(false);
    DischLabel->setVisible(false);
    if (variant_.Gsm) {
        // Turns all bars grey, but also writes the text for an unknown level, so the label has to
        // be cleared after it.
        ShowGsmLevel(0, 0);
        GSMLevelLabel->clear();
        GSMState->clear();
        for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(NumSimEdit),
                           static_cast<QWidget*>(Image3), static_cast<QWidget*>(ImageNet),
                           static_cast<QWidget*>(Label4), static_cast<QWidget*>(ImageShift)})
            w->setVisible(false);
        for (QFrame* bar : Seg)
            bar->setVisible(false);
    }
    if (variant_.FirmwareNotice)
        DelayLabel->setVisible(false);
}

// The voltage is in hundredths: 1049 (10.49) is poor, 1050 to 1150 good, both ends included, and
// 1151 upwards excellent.
void TStatistDetailForm::ShowSupplyQuality(int voltage)
{
    if (voltage < 1050) {
        LevelLabel->setText("Плохой");
        SetColour(LevelLabel, kRed);
    } else if (voltage <= 1150) {
        LevelLabel->setText("Хороший");
        SetColour(LevelLabel, kGrey);
    } else {
        LevelLabel->setText("Отличный");
        SetColour(LevelLabel, kGreen);
    }
}

void TStatistDetailForm::ShowGsmLevel(int level, int stage)
{
    if (!variant_.Gsm)
        return;
    for (int i = 1; i <= 7; ++i) {
        QFrame* bar = Seg[size_t(i - 1)];
        QPalette palette = bar->palette();
        // Each full 4 units of level light one bar: 3 lights none, 12 lights three, 28 and above
        // all seven. A negative level lights none.
        const bool lit = i - 1 < level / 4;
        palette.setColor(QPalette::Window, lit ? kLime : kGrey);
        bar->setPalette(palette);
        bar->setProperty("lit", lit);
    }
    // The level counts in 32nds, rounded to the nearest percent: 12 gives 37.5 + 0.5 = 38. The
    // clamp keeps negative levels at 0 and those above 32 at 100.
    const int percent = std::clamp(int(std::trunc(level * 100 * 0.03125 + 0.5)), 0, 100);
    // The text depends on the stage as well as the level. Outside stages 1 to 7 the level reads as
    // unknown, though the bars above still follow it.
    if (stage < 1 || stage > 7) {
        GSMLevelLabel->setText("Неизвестен");
    } else if (level < 9) {
        GSMLevelLabel->setText("Плохой, " + QString::number(percent) + "%");
        SetColour(GSMLevelLabel, kRed);
    } else if (level <= 22) {
        GSMLevelLabel->setText("Хороший, " + QString::number(percent) + "%");
        SetColour(GSMLevelLabel, kOlive);
    } else {
        GSMLevelLabel->setText("Отличный, " + QString::number(percent) + "%");
        SetColour(GSMLevelLabel, kGreen);
    }
}

// One cycle takes seven ticks: the marker shows at the start, moves on by one pitch in each of
// five ticks, then is hidden for one. With start 300 and pitch 5 the positions are 300, 305 and so
// on to 325.
void TStatistDetailForm::StepLinkAnimation()
{
    if (!ImageShift)
        return;
    const int start = variant_.ShiftStart;
    int x = start;
    if (AnimationStep <= 5) {
        x = start + AnimationStep * variant_.ShiftPitch;
    } else if (AnimationStep == 6) {
        ImageShift->setVisible(false);
    } else {
        ImageShift->setVisible(true);
        // Step 0 is drawn in this same tick, as x still equals start, so the increment below makes
        // the next tick use step 1.
        AnimationStep = 0;
    }
    // The marker runs along the dashed line, whose left end is the start.
    ImageShift->move((x - start) * 4, 0);
    // Keeps the position in the variant's own coordinates for ShiftPosition; the pixel offset is
    // four times the distance from the start, 100 at position 325.
    ImageShift->setProperty("position", x);
    ++AnimationStep;
}

// Gives 0 in variants without the marker, and also before the first animation step has stored a
// position.
int TStatistDetailForm::ShiftPosition() const
{
    return ImageShift ? ImageShift->property("position").toInt() : 0;
}

// Paints one state record. Bytes 0 and 1 hold the voltage, 2 and 3 the GSM level, 4 the link
// stage, 5 the SIM index; then come one code per input, a unit and value pair per input, and the
// flags. With three inputs the codes are at 6 to 8, the pairs at 9 to 14 and the flags at 15. A
// null record changes nothing and doesn't count as a reply.
void TStatistDetailForm::ShowState(const quint8* r)
{
    if (!r)
        return;
    // A reply restarts both silence periods, so neither blanking nor a new session start comes
    // while records keep arriving.
    LastReply = LastSession = Now();
    const int n = variant_.Inputs;
    const quint8 flags = r[6 + 3 * n];
    const bool modeInfo = !variant_.ModeInfoByte || ((r[16] >> 1) & 0x7F) != 3;
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the whole panel is not on screen.
    const bool notice = Label1 && !Label1->isHidden();

    for (QLabel* picture : ImageInp)
        picture->setVisible(true);
    if (variant_.Gsm) {
        for (QWidget* w : {static_cast<QWidget*>(Image3), static_cast<QWidget*>(ImageNet),
                           static_cast<QWidget*>(Label4)})
            w->setVisible(true);
        ImageShift->setVisible(true);
        for (QFrame* bar : Seg)
            bar->setVisible(true);
        Image1->setVisible(!notice);
        NumSimEdit->setVisible(!notice);
    }
    if (variant_.ModeInfoByte) {
        SecImage->setVisible(modeInfo);
        PowImage->setVisible(modeInfo);
        ModeGroup->setVisible(modeInfo);
        Panel9->setVisible(modeInfo);
    } else {
        PowImage->setVisible(true);
        SecImage->setVisible(!notice);
        ModeLabel->setVisible(!notice);
    }

    const int voltage = GetLe16(r);
    OutVL->setText(SystemDecimal(voltage * 0.01, 2));
    ShowSupplyQuality(voltage);

    // Bit 0x40 selects the battery picture. Bit 0x80, the discharge warning, counts only together
    // with it.
    if (flags & 0x40) {
        TakePicture(PowImage, "AccImage");
        DischLabel->setVisible(flags & 0x80);
    } else {
        TakePicture(PowImage, "ExtPowImage");
        DischLabel->setVisible(false);
    }

    if (variant_.Gsm) {
        // The level is a signed 16-bit number, so FF FF reads as -1 and not as 65535.
        const int level = qint16(GetLe16(r + 2));
        const int stage = r[4];
        ShowGsmLevel(level, stage);
        // The record counts SIM cards from 0, the panel from 1.
        NumSimEdit->setText(QString::number(r[5] + 1));
        static const char* const kStages[] = {"Инициализация...", "Регистрация...", "Вход в GPRS...",
                                              "Соединение...", "Подключено"};
        static const char* const kNets[] = {"ImageInit", "ImageRegister", "ImageGprs", "ImageServerStConnect",
                                            "ImageServerConnect"};
        // Both tables have five entries, so this test guards the indexing. A higher stage clears
        // the text, which also halts the link animation in Timer1Timer.
        if (stage < 5) {
            GSMState->setText(QString::fromUtf8(kStages[stage]));
            SetColour(GSMState, stage == 4 ? kGreen : kGrey);
            TakePicture(ImageNet, kNets[stage]);
        } else {
            GSMState->clear();
            SetColour(GSMState, kGrey);
            TakePicture(ImageNet, "ImageNot");
        }
    }

    if (!modeInfo) {
        ModeLabel->clear();
    } else if (flags & 0x01) {
        ModeLabel->setText("Охрана");
        TakePicture(SecImage, "Secure");
        if (variant_.ColoursMode)
            SetColour(ModeLabel, kRed);
    } else {
        ModeLabel->setText("Дежурный");
        TakePicture(SecImage, "Unsecure");
        if (variant_.ColoursMode)
            SetColour(ModeLabel, kGreen);
    }

    // When both delay bits are set, the entry delay is the one shown. The mask 0x06 below covers
    // both bits.
    if (flags & 0x02)
        DelayLabel->setText(QString::fromUtf8(variant_.EntryDelayText));
    else if (flags & 0x04)
        DelayLabel->setText(QString::fromUtf8(variant_.ExitDelayText));
    else
        DelayLabel->clear();
    DelayLabel->setVisible(flags & 0x06);

    FireLabel->setVisible(flags & 0x10);
    SecLabel->setVisible(flags & 0x20);
    AlertLabel->setVisible(flags & 0x08);

    for (int k = 0; k < n; ++k) {
        const int code = qint8(r[6 + k]);
        const bool fire = fire_[size_t(k)];
        Inp[size_t(k)]->setText(StateText(code));
        // The closed picture stays for codes 0 and 2 and for unknown codes, whose text is empty.
        // Codes 4 and 5 look the same on fire and ordinary inputs.
        const char* picture = fire ? "ImageClosedFire" : "ImageClosed";
        switch (code) {
        case 1:
        case 6: picture = fire ? "ImagePassFire" : "ImagePass"; break;
        case 3: picture = fire ? "ImageOpenFire" : "ImageOpen"; break;
        case 4: picture = "ImageKZ"; break;
        case 5: picture = "ImageObryv"; break;
        case 7: picture = fire ? "ImageBrokenFire" : "ImageBroken"; break;
        default: break;
        }
        TakePicture(ImageInp[size_t(k)], picture);
        // The pairs start behind the n codes: with three inputs, the second input (k = 1) has its
        // unit at 11 and its value at 12. The value is in tenths, so 47 shows as 4.7, in kilohms
        // for unit 0 and in volts otherwise.
        const quint8 unit = r[6 + n + 2 * k];
        const quint8 value = r[7 + n + 2 * k];
        InpOm[size_t(k)]->setText(SystemDecimal(value * 0.1, 1) + (unit == 0 ? " кОм" : " В"));
    }
}

// ---- polling ----------------------------------------------------------------------

void TStatistDetailForm::Timer1Timer()
{
    // Runs on each tick. After more than 30 seconds of silence it blanks the panel, otherwise it
    // moves the link marker; polling goes on in both cases, so a device that answers again is
    // noticed.
    const QDateTime now = Now();
    if (LastReply.msecsTo(now) > kSilentMs)
        ShowNoConnection();
    else if (variant_.Gsm && !GSMState->text().isEmpty())
        StepLinkAnimation();
    // The old count is compared before it is raised, so polls are Spacing + 2 ticks apart: with a
    // Spacing of 3, ticks see 0, 1, 2, 3 and 4, and the fifth polls.
    const bool due = TickCounter > Spacing;
    ++TickCounter;
    if (!due)
        return;
    // Reset before Poll, because ticks can arrive while Poll waits in the access-code prompt, and
    // they should count towards the next poll.
    TickCounter = 0;
    Poll();
}

// Run at the start of each poll so that unanswered state reads and session starts don't pile up.
// The lists are emptied too, since Poll then records what it queues anew.
void TStatistDetailForm::DropOwnRequests()
{
    // Only the requests of earlier polls go: another exchange's requests stay.
    // The others keep their places, and a request under way stays the one
    // its answer is waited for.
    const auto drop = [](TRequestQueue& queue, std::vector<QByteArray>& own) {
        for (const QByteArray& r : own)
            queue.RemoveOne(r);
        own.clear();
    };
    drop(main_->ConfigQueue, ownConfig_);
    drop(main_->ControlQueue, ownControl_);
}

void TStatistDetailForm::Poll()
{
    // A tick while the access-code prompt of the poll before is open does
    // nothing.
    if (!main_ || polling_)
        return;
    polling_ = true;
    // Clears polling_ on every way out of Poll, including the early return after a session start;
    // a flag left set would end polling for good.
    const struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{polling_};

    DropOwnRequests();
    if (main_->IsIPLink()) {
        // The session's access code; the network's default only when none is
        // known yet.
        if (main_->AccessCode == 0)
            main_->AccessCode = NetworkProfile::DefaultAccessCode();
        const QDateTime now = Now();
        if (LastSession.msecsTo(now) > kSessionMs) {
            // Set at the attempt, not at the answer, so an unanswered start is repeated only after
            // another 10 seconds.
            LastSession = now;
            // The entries from this index on are the ones added below; they are recorded as the
            // panel's own for DropOwnRequests.
            const int before = main_->ControlQueue.Count();
            // The reply opens the session for the polls that follow; it
            // starts no identification (whose continuation would read the
            // whole configuration again over the one on screen).
            main_->RemoteSessionMode = 1;
            main_->QueueDeviceCommand(kStartSession);
            for (int i = before; i < main_->ControlQueue.Count(); ++i)
                ownControl_.push_back(main_->ControlQueue.At(i));
            // Sends only if the queue was empty before. Otherwise another exchange is using it,
            // and the new request waits its turn.
            if (before == 0)
                main_->SendControlHead();
            // No state read goes out with the session start; it follows at the next due poll.
            return;
        }
    }
    const int before = main_->ConfigQueue.Count();
    // Saved before BeginPollSession and the queueing, so that the other exchange's continuation
    // can be put back below.
    const std::function<void()> continuation = main_->OnQueueEmpty;
    main_->BeginPollSession();
    main_->QueueCommand(CmdReadState, kStateFirstByte, variant_.StateBlock);
    for (int i = before; i < main_->ConfigQueue.Count(); ++i)
        ownConfig_.push_back(main_->ConfigQueue.At(i));
    // Another exchange keeps its continuation and sends on by its own steps.
    if (before == 0) {
        // A poll into an empty queue stands alone, so nothing is to run once its read is done.
        main_->OnQueueEmpty = nullptr;
        // Without an access code the read stays queued and unsent; the next poll withdraws it and
        // tries again.
        if (main_->AccessCode != 0)
            main_->SendQueueHead();
    } else {
        main_->OnQueueEmpty = continuation;
    }
}

// ---- the three models ---------------------------------------------------------------

namespace {
// The values are positional and must follow the field order of TVariant. The third one, Gsm,
// decides whether the SIM, level and link groups are built.
const TStatistDetailForm::TVariant kWyv = {"StatistWyvDForm", 3, true, true, 134, 300, 5, "Состояние соединения",
                                          "Задержка на вход", "Задержка на выход", false, false};
const TStatistDetailForm::TVariant kXeb = {"StatistXebDForm", 5, true, false, 128, 252, 3, "Соединение",
                                          "Задержка на вх.", "Задержка на вых.", true, true};
// With Gsm false there is no marker, so the two zeros for its start and pitch are not used.
const TStatistDetailForm::TVariant kXem = {"StatistXemForm", 3, false, true, 134, 0, 0, "",
                                          "Задержка на вход", "Задержка на выход", false, false};
}  // namespace

TStatistWyvDForm::TStatistWyvDForm(TSessionEngine* main, const std::vector<bool>& fire)
    : TStatistDetailForm(main, kWyv, fire)
{
}

TStatistXebDForm::TStatistXebDForm(TSessionEngine* main, const std::vector<bool>& fire)
    : TStatistDetailForm(main, kXeb, fire)
{
}

TStatistXemForm::TStatistXemForm(TSessionEngine* main, const std::vector<bool>& fire)
    : TStatistDetailForm(main, kXem, fire)
{
}
