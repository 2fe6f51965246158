/*
 * Serves a firmware image to a device's bootloader, page by page. ActionProgramExecute loads the
 * image, asks the user and resets the state of the attempt. From then on the device leads:
 * OnBootData cuts its bytes into frames, a request is answered with a page, and a confirmation is
 * recorded in confirmed_. Finish closes the port and reports success or an incomplete load from
 * that record. Main.ProgrammingMode gates the whole exchange, and message boxes opened on the way
 * run the event loop, which is why several flags guard against re-entry.
 */
#include "firmware/BootDialogue.h"

#include "app/engine/SessionEngine.h"
#include "link/IOUnit.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

extern QString ApplicationTitle;

const char* const TBootDialogue::StartQuestion =
    "Вы ввели команду обновления программного обеспечения прибора.\n"
    "Выключите питание прибора, убедитесь в том, что кабель для \n"
    "программирования правильно подключен и нажмите кнопку 'Да'.\n"
    "Для отказа от обновления ПО нажмите кнопку 'Нет'.";
const char* const TBootDialogue::Boot2Notice =
    "Включен режим загрузки/обновления программного обеспечения прибора. Отсоедините кабель USB от прибора, и "
    "подключите снова для старта обновления.";
const char* const TBootDialogue::IncompleteText =
    "Загрузка программы в прибор произведена не полностью!\nНеобходимо повторить программирование.\n";
const char* const TBootDialogue::SuccessText =
    "Загрузка успешно завершена! Отключите питание\nприбора на 10-20 секунд, затем вновь включите.\n"
    "Выполните проверку функционирования устройства.";
const char* const TBootDialogue::InitOfferText =
    "Загрузка успешно завершена! Однако загруженное обновление ПО\n"
    "было не полностью совместимо с предыдущей версией. Необходимо\n"
    "произвести инициализацию, в ходе которой пользовательская\n"
    "конфигурация в приборе будет заменена конфигурацией по умолчанию.\n"
    "Выполнить инициализацию сейчас?";
const char* const TBootDialogue::PowerCycleText =
    "Отключите питание прибора на 10-20 секунд, затем вновь включите.\n"
    "Дождитесь включения индикаторов на передней панели прибора и \n"
    "нажмите ОК для запуска инициализации. Инициализация займет около\n"
    "минуты, в течении которой прибор не будет реагировать на команды.\n"
    "По завершении инициализации выполните необходимое конфигурирование\n"
    "и тестирование.";
const char* const TBootDialogue::HardwareQuestion =
    "Аппаратная версия  прибора несовместима с обновлением!\nУстановить данную программу в этот прибор нельзя!";
// This text is also a key in refused_, by which HandleRequest knows that the user has already been
// told. SoftwareRefusal is used in the same way.
const char* const TBootDialogue::HardwareRefusal = "Аппаратная версия прибора несовместима с загрузочным файлом!";
const char* const TBootDialogue::SoftwareQuestion =
    "Текущая программная версия прибора не полностью совместима с обновлением!\n"
    "После записи программы в прибор потребуется произвести инициализацию.\n"
    "При этом текущая пользовательская конфигурация будет заменена \n"
    "конфигурацией по умолчанию. Отключить предупреждение о несовместимости?";
const char* const TBootDialogue::SoftwareRefusal = "Программная версия прибора несовместима с загрузочным файлом!";
const char* const TBootDialogue::PageRefusal = "Неверный номер страницы: ";
const char* const TBootDialogue::FaultRefusal = "Не удается произвести программирование!\nПрибор неисправен.";
const char* const TBootDialogue::TftpQuestion =
    "Если нажать 'ОК', прибору будет отправлена команда обновить свое программное обеспечение!\n"
    "После получения команды он подключится к серверу обновления, и произведет загрузку программы.\n"
    "Во время обновления прибор будет временно недоступен.";

const char* const TBootDialogue::PortLostText = "Порт связи с прибором потерян, обновление прервано.";
const char* const TBootDialogue::SilenceText = "Прибор перестал запрашивать страницы программы, обновление прервано.";

TBootDialogue::TBootDialogue(TSessionEngine& main, QObject* parent) : QObject(parent), Main(main)
{
    // The default for the hook that Button2Click calls.
    BeginTftpUpdate = [this] { Main.BeginTftpUpdate(); };
    silence_ = new QTimer(this);
    // Single shot: OnBootFrame arms it anew after each frame, so it fires only when the device
    // falls silent.
    silence_->setSingleShot(true);
    connect(silence_, &QTimer::timeout, this, [this] {
        if (Main.ProgrammingMode)
            Finish(SilenceText);
    });
    connect(&Main, &TSessionEngine::linkStateChanged, this, &TBootDialogue::LinkStateChanged);
}

TBootDialogue::~TBootDialogue() = default;

// ---- the image -------------------------------------------------------------------

bool TBootDialogue::LoadBootFile()
{
    // Loaded into a local first, so a file that cannot be read leaves the earlier image and its
    // captions in place. Callers therefore have to look at the result and not just at Image.
    auto image = LoadBootImage(DialogFileName);
    if (!image) {
        Main.Ui->ShowMessage(BootFileErrorText());
        return false;
    }
    Image = std::move(image);
    FileName = QFileInfo(DialogFileName).absoluteFilePath();
    Caption = ApplicationTitle + " - '" + QFileInfo(DialogFileName).fileName() + "'";
    ProgressPosition = 0;
    ProgressMaximum = Image->PageCount();
    Q_EMIT changed();
    return true;
}

QStringList TBootDialogue::CompatibleHardwareTexts() const
{
    // The image lists only the last part of each hardware version; the first two parts are common
    // to all and come from its header.
    QStringList out;
    if (Image)
        for (quint16 last : Image->CompatibleHardware)
            out << HardwareVersionText(Image->Head.HardwareFirst, Image->Head.HardwareMiddle, quint8(last));
    out.sort();
    return out;
}

QStringList TBootDialogue::CompatibleSoftwareTexts() const
{
    QStringList out;
    if (Image)
        for (quint16 version : Image->CompatibleSoftware)
            out << SoftwareVersionText(version);
    out.sort();
    return out;
}

QString TBootDialogue::Label2Text() const
{
    // Pages count from 0 and the text from 1: with page 4 of 20 requested it reads "5/20". Before
    // the first request LastRequested is -1.
    if (LastRequested < 0)
        return QStringLiteral("0/0");
    return QString::number(LastRequested + 1) + '/' + QString::number(Image ? Image->PageCount() : 0);
}

QString TBootDialogue::Label7Text() const
{
    if (Finished && Image)
        return QString::number(Image->PageCount());
    // The initial -1 gives "0", since no page is confirmed yet.
    return QString::number(LastConfirmed + 1);
}

// ---- actions ----------------------------------------------------------------------

bool TBootDialogue::ActionOpenExecute()
{
    const QString path = AskBootFile ? AskBootFile() : QString();
    if (path.isEmpty())
        return false;
    DialogFileName = path;
    LoadBootFile();
    // The user's consent to a software mismatch was given for the earlier file and does not carry
    // over to a new one. The result true means that a file was picked, not that it loaded.
    SoftwareCheckOff = false;
    Q_EMIT changed();
    return true;
}

bool TBootDialogue::ActionStartUpdate() const
{
    return !Main.ProgrammingMode;
}

bool TBootDialogue::ActionStopUpdate() const
{
    return Main.ProgrammingMode;
}

bool TBootDialogue::ActionProgramExecute()
{
    // The image served is always the one loaded by this start: a file that
    // does not load (or no file at all) starts nothing, so the pages of an
    // earlier file are never sent.
    bool loaded = false;
    // FileName is set by a successful load, so it is empty until then. The image is read from disk
    // again at each start, which picks up a file rebuilt in the meantime.
    if (!FileName.isEmpty() && QFileInfo(FileName).isFile()) {
        loaded = LoadBootFile();
    } else {
        const QString path = AskBootFile ? AskBootFile() : QString();
        if (path.isEmpty())
            return false;
        DialogFileName = path;
        loaded = LoadBootFile();
        SoftwareCheckOff = false;
    }
    if (!loaded || !Image)
        return false;
    DoCloseNotice();
    // Asked after the load, so the user is not told to switch the device off for a file that
    // cannot be used.
    if (!Main.Ui->AskYesNo(StartQuestion)) {
        Main.SetProgrammingMode(false);
        return false;
    }
    // An update still under way is switched off before the state of the new attempt is reset.
    if (Main.ProgrammingMode) {
        Main.SetProgrammingMode(false);
        if (MarkLinkIndicator)
            MarkLinkIndicator();
    }
    // A new attempt: nothing of it is confirmed or refused yet.
    confirmed_.clear();
    refused_.clear();
    LastRequested = -1;
    LastConfirmed = -1;
    Finished = false;
    ProgressPosition = 0;
    // The device is being switched on: its silence counts from its first
    // frame on.
    silence_->stop();
    Main.Boot2File = Image->DoubleSpeed();
    // HandleRequest sets this back to 0 as soon as the device asks for a page.
    Main.ProgrammingCountdown = 10;
    if (Image->DoubleSpeed() && ShowNotice)
        ShowNotice(QString::fromUtf8(Boot2Notice));
    Q_EMIT changed();
    return true;
}

void TBootDialogue::Button2Click()
{
    if (!Main.Ui->AskYesNo(TftpQuestion))
        return;
    if (BeginTftpUpdate)
        BeginTftpUpdate();
}

void TBootDialogue::DoCloseNotice()
{
    // The hook is optional. It is called for each frame too, so the notice goes away once the
    // device answers.
    if (CloseNotice)
        CloseNotice();
}

// ---- the bootloader -----------------------------------------------------------------

void TBootDialogue::OnBootData(TIOUnit*, QByteArray& buffer)
{
    // A message box opened by a frame runs the event loop: bytes that come
    // meanwhile wait in the buffer until that frame has been handled.
    if (inHandler_)
        return;
    inHandler_ = true;
    // An incomplete frame stays in the buffer for the next call. The mode is tested on each turn
    // because handling a frame can end the update.
    while (Main.ProgrammingMode && buffer.size() >= BootFrame::Size) {
        QByteArray raw;
        const auto frame = TakeBootFrame(buffer, &raw);
        // Without this exit, bytes that yield no frame could keep the loop turning.
        if (!frame)
            break;
        OnBootFrame(*frame, raw);
    }
    inHandler_ = false;
}

void TBootDialogue::LinkStateChanged()
{
    // The port has gone while the device was to be served (the watchdog
    // switching the speed closes and opens it without an error).
    if (Main.ProgrammingMode && Main.PortState == TLinkState::Error && !finishing_)
        Finish(PortLostText);
}

void TBootDialogue::OnBootFrame(const BootFrame& frame, const QByteArray& raw)
{
    // A question shown for this frame may take the user longer than the
    // device's repeats: its silence counts again once the frame is handled.
    silence_->stop();
    HandleFrame(frame, raw);
    // HandleFrame may have ended the update, and then the timer must stay stopped. A limit of 0 or
    // less turns the silence watch off.
    if (Main.ProgrammingMode && SilenceLimit > 0)
        silence_->start(SilenceLimit);
}

void TBootDialogue::HandleFrame(const BootFrame& frame, const QByteArray& raw)
{
    DoCloseNotice();
    if (Main.LogShown) {
        Main.LogRaw(HexDump(reinterpret_cast<const quint8*>(raw.constData()), int(raw.size())));
        Main.LogRaw(QString(46, '-'));
    }
    // Frames of other kinds are logged at most and get no answer.
    switch (frame.Kind) {
    case BootFrame::Confirmed:
        HandleConfirmation(frame.PageNumber());
        break;
    case BootFrame::Requested:
        HandleRequest(frame);
        break;
    case BootFrame::Fault:
        Refuse(FaultRefusal);
        break;
    default:
        break;
    }
}

void TBootDialogue::HandleConfirmation(int page)
{
    Main.LogRaw("------ПОДТВЕРЖДЕНА " + QString::number(page));
    ProgressPosition = page;
    LastConfirmed = page;
    // Page numbers outside the image are not recorded, so they cannot make up for a missing page
    // in AllPagesConfirmed.
    if (Image && page < Image->PageCount())
        confirmed_.insert(page);
    Q_EMIT changed();
    // With 20 pages, the confirmation of page 19 leads here even if an earlier page was never
    // confirmed.
    if (Image && page + 1 == Image->PageCount())
        FinishProgramming();
}

void TBootDialogue::HandleRequest(const BootFrame& frame)
{
    const int page = frame.PageNumber();
    Main.LogRaw("------ЗАПРОШЕНА " + QString::number(page));
    Main.ProgrammingCountdown = 0;
    // Flips at each request, so the display shows activity even when the device repeats the same
    // page.
    ShapeGreen = !ShapeGreen;
    LastRequested = page;
    Q_EMIT changed();
    if (!Image)
        return;

    // A first hardware byte of 0xFF switches off both the hardware and the software comparison
    // below.
    const bool noFirmware = frame.HardwareFirst == 0xFF;
    // Compatibility is compared when page 0 is requested; requests for later pages skip this
    // block.
    if (page == 0) {
        Label1Text = noFirmware || frame.SoftwareVersion == 0xFFFF ? QStringLiteral("Прогресс загрузки:")
                                                                   : QStringLiteral("Прогресс обновления:");
        Q_EMIT changed();
        if (!noFirmware) {
            const auto& hw = Image->CompatibleHardware;
            // The first two version parts must equal the image's, and the last must be among those
            // it lists.
            const bool compatible = frame.HardwareFirst == Image->Head.HardwareFirst &&
                                    frame.HardwareMiddle == Image->Head.HardwareMiddle &&
                                    std::find(hw.begin(), hw.end(), quint16(frame.HardwareLast)) != hw.end();
            if (!compatible) {
                // Nothing the user answers can make this image fit: a
                // message with one button, then the refusal.
                if (!refused_.count(HardwareRefusal))
                    Main.Ui->ShowMessage(HardwareQuestion);
                Refuse(HardwareRefusal);
                return;
            }
        }
        if (!SoftwareCheckOff && !noFirmware && frame.SoftwareVersion != 0xFFFF) {
            const auto& sw = Image->CompatibleSoftware;
            if (std::find(sw.begin(), sw.end(), frame.SoftwareVersion) == sw.end()) {
                // Once the user has said no, repeated requests are refused without asking again,
                // because the refusal text is already in refused_.
                if (refused_.count(SoftwareRefusal) || !Main.Ui->AskYesNo(SoftwareQuestion)) {
                    Refuse(SoftwareRefusal);
                    return;
                }
                SoftwareCheckOff = true;
                Q_EMIT changed();
                FinishProgramming();
                return;
            }
        }
    }
    // Pages run from 0 to PageCount() - 1, so this must precede the access to Pages. The number is
    // part of the text, so each wrong page is shown once on its own.
    if (page >= Image->PageCount()) {
        Refuse(PageRefusal + QString::number(page));
        return;
    }
    const TVarLoadPage& loaded = Image->Pages.at(page);
    // The reply carries the request's own page word, not the number worked out from it.
    if (Main.IOUnit)
        Main.IOUnit->Write(BootPageReply(frame.PageWord, loaded.Header, loaded.Words));
}

void TBootDialogue::Refuse(const QString& text)
{
    // A bootloader asks again and again while it gets no page.  Each refusal
    // is shown once per attempt; its repetitions are only logged, so that
    // the boxes do not follow each other endlessly and "Стоп" stays within
    // the user's reach.
    Main.Log(text);
    // Entered in the set before the box opens. Refusing neither answers the device nor ends the
    // update: ProgrammingMode stays as it is.
    if (!refused_.insert(text).second)
        return;
    Main.Ui->ShowMessage(text);
}

bool TBootDialogue::AllPagesConfirmed() const
{
    // The comparison is with the number of distinct confirmed pages, so 19 of 20 is not enough
    // even when the last is among them. A missing or empty image never counts as success.
    return Image && Image->PageCount() > 0 && int(confirmed_.size()) == Image->PageCount();
}

void TBootDialogue::Finish(const QString& reason)
{
    // Closing the port, the signals and the message boxes below can all lead back here; the flag
    // makes such a nested call do nothing.
    if (finishing_)
        return;
    finishing_ = true;
    silence_->stop();
    if (Main.IOUnit) {
        // Unhooked before the port is closed, so no further bytes reach OnBootData through it.
        Main.IOUnit->OnData = nullptr;
        // What the bootloader sent or was still to be sent belongs to this
        // update, not to the configuration session that follows.
        Main.IOUnit->ReceiveBuffer.clear();
        Main.IOUnit->TransmitBuffer.clear();
    }
    DoCloseNotice();
    Main.ClosePort();
    Main.ProgrammingCountdown = 0;
    // Cleared before the signals go out, so their receivers already see the update as ended, and
    // the loop in OnBootData stops after the current frame.
    Main.ProgrammingMode = false;
    Q_EMIT Main.linkStateChanged();
    Q_EMIT changed();

    // Success means every page of the image was confirmed in this attempt;
    // a stop before the last confirmation is incomplete whatever the image's
    // size.
    if (!AllPagesConfirmed()) {
        if (!reason.isEmpty())
            Main.Log(reason);
        // An empty reason means that there is no special cause to name, so the general text stands
        // alone.
        Main.Ui->ShowMessage(reason.isEmpty() ? QString::fromUtf8(IncompleteText)
                                              : reason + "\n" + QString::fromUtf8(IncompleteText));
    } else {
        // The last page is done: the progress shows it whole.
        Finished = true;
        ProgressPosition = ProgressMaximum;
        Q_EMIT changed();
        // The user accepted a software mismatch in this case, so initialisation is offered in
        // place of the plain success text.
        if (SoftwareCheckOff) {
            if (Main.Ui->AskYesNo(InitOfferText)) {
                // The box waits for OK, which gives the user time to switch the device off and on
                // before initialisation starts.
                Main.Ui->ShowMessage(PowerCycleText);
                if (RunInitialisation)
                    RunInitialisation();
            }
        } else {
            Main.Ui->ShowMessage(SuccessText);
        }
    }
    // Reset after the last box has closed, so the guard covers the time the user spends reading
    // them.
    finishing_ = false;
}

QString TBootDialogue::HexDump(const quint8* bytes, int count)
{
    QString out;
    // Each byte takes three characters, a blank and two hex digits: 10 becomes " 0A". The rest
    // leaves room for line breaks.
    out.reserve(count * 3 + count / 8 + 2);
    for (int i = 0; i < count; ++i) {
        out += ' ';
        out += QString::asprintf("%02X", bytes[i]);
        if (i % 16 == 0)
            out += QStringLiteral("\r\n");
    }
    return out;
}
