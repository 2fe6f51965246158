#include "batch/BatchRunner.h"

#include "app/engine/SessionEngine.h"
#include "batch/BatchScript.h"
#include "protocol/Cp1251.h"
#include "protocol/Frame.h"
#include "protocol/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

TBatchRunner::TBatchRunner(TSessionEngine& engine, const QString& folder, QObject* parent)
    : QObject(parent), Folder(folder), engine_(engine)
{
    engine_.EndScriptObject = [this](int reason) { EndScriptObject(reason); };
    connect(&engine_, &TSessionEngine::requestRefused, this, &TBatchRunner::Refused);
    // What the run waits for changes with every reply and every retry.
    waitTimer_.setInterval(250);
    connect(&waitTimer_, &QTimer::timeout, this, &TBatchRunner::CheckStalled);
    connect(&engine_, &TSessionEngine::progressChanged, this, &TBatchRunner::UpdateWait);
}

TBatchRunner::~TBatchRunner()
{
    // The page goes while an object runs: the run stops there, before the
    // selected object is taken back (no request may reach another object).
    Stop();
    engine_.EndScriptObject = nullptr;
}

// ---- the object list --------------------------------------------------------------

QString TBatchRunner::ObjectsFile() const
{
    return QDir(Folder).filePath("Objects.txt");
}

namespace {
// An object list is plain numbers, a few bytes a line: this takes half a
// million lines and keeps an absurd file out of memory.
constexpr qint64 kMaxObjectsFileSize = 4 * 1024 * 1024;

// The lines of an object list, or why it is not one.  Every line must come
// back byte for byte when the list is written again (CR LF then ends each
// line): a line with a control character or a byte the code page has no
// letter for is no typed text.
bool ReadObjectLines(QFile& file, QStringList& out, QString& reason)
{
    if (!file.open(QIODevice::ReadOnly)) {
        reason = "не удалось открыть файл (" + file.errorString() + ")";
        return false;
    }
    const qint64 size = file.size();
    if (size > kMaxObjectsFileSize) {
        reason = "файл слишком велик (" + QString::number(size) + " байт, допустимо не более " +
                 QString::number(kMaxObjectsFileSize) + ")";
        return false;
    }
    const QByteArray bytes = file.read(kMaxObjectsFileSize + 1);
    if (bytes.size() != size || file.error() != QFileDevice::NoError) {
        reason = "не удалось прочитать файл (" + file.errorString() + ")";
        return false;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QString text = FromCp1251(line);
        const bool control = std::any_of(line.begin(), line.end(), [](char c) { return quint8(c) < 0x20 && c != '\t'; });
        if (control || text.contains(QChar(QChar::ReplacementCharacter))) {
            reason = "в строке " + QString::number(i + 1) +
                     " управляющие символы или байты вне кодировки Windows-1251, это не текстовый список";
            return false;
        }
        out << text;
    }
    return true;
}
}  // namespace

void TBatchRunner::LoadObjects()
{
    Objects.clear();
    Done.clear();
    Results.clear();
    Selected = -1;
    ObjectsError.clear();
    QFile file(ObjectsFile());
    // No list yet: the page starts an empty one.
    if (file.exists()) {
        QStringList lines;
        QString reason;
        if (ReadObjectLines(file, lines, reason)) {
            Objects = lines;
            Done.resize(Objects.size());
            Results.resize(Objects.size());
        } else {
            ObjectsError = "Список объектов не загружен из файла «" + QDir::toNativeSeparators(file.fileName()) +
                           "»: " + reason + ".\nФайл оставлен как был; изменения списка в него не записываются.";
        }
    }
    Q_EMIT changed();
}

bool TBatchRunner::SaveObjects() const
{
    // A file that could not be read is never written over: what it holds
    // would be lost for the list shown in its place.
    if (!ObjectsError.isEmpty())
        return false;
    QByteArray bytes;
    for (const QString& line : Objects)
        bytes += ToCp1251(line) + "\r\n";
    QSaveFile file(ObjectsFile());
    return OpenWholeFile(file) && file.write(bytes) == bytes.size() && file.commit();
}

void TBatchRunner::AddObject(const QString& text)
{
    Objects << text;
    Done << false;
    Results << QString();
    Q_EMIT changed();
}

void TBatchRunner::DelObject()
{
    if (Selected < 0 || Selected >= Objects.size())
        return;
    Objects.removeAt(Selected);
    Done.removeAt(Selected);
    if (Selected < Results.size())
        Results.removeAt(Selected);
    if (Selected >= Objects.size())
        Selected = int(Objects.size()) - 1;
    Q_EMIT changed();
}

int TBatchRunner::CurrentObject() const
{
    if (Selected < 0 || Selected >= Objects.size())
        return 0;
    bool ok = false;
    const int number = Objects[Selected].trimmed().toInt(&ok, 10);
    return ok ? number : 0;
}

bool TBatchRunner::CheckObjects(QString* error) const
{
    for (int i = 0; i < Objects.size(); ++i) {
        bool ok = false;
        const qint64 number = Objects[i].trimmed().toLongLong(&ok, 10);
        if (!ok || !ObjectNumberToAddress(number)) {
            if (error)
                *error = "Строка " + QString::number(i + 1) + " \"" + Objects[i] +
                         "\": номер объекта должен быть в диапазоне 1-4095 или 10001-14095";
            return false;
        }
    }
    return true;
}

// ---- the script ------------------------------------------------------------------

bool TBatchRunner::LoadScript(const QString& fileName, QString* error)
{
    if (!BatchScript::LoadScriptFile(fileName, Script, error))
        return false;
    PrepareOutScript();
    return true;
}

bool TBatchRunner::SaveScript(const QString& fileName, QString* error) const
{
    return BatchScript::SaveScriptFile(fileName, Script, error);
}

void TBatchRunner::ClearScript()
{
    Script.Clear();
    PrepareOutScript();
}

void TBatchRunner::PrepareOutScript()
{
    BatchScript::PrepareWriteScript(Script, WriteScript);
    Q_EMIT changed();
}

// ---- the run ----------------------------------------------------------------------

namespace {
QString EndText(int reason)
{
    switch (reason) {
    case ScriptNoAnswer: return QStringLiteral("нет ответа на запрос");
    case ScriptNoSession: return QStringLiteral("нет ответа на начало сеанса");
    case ScriptLoginRefused: return QStringLiteral("код доступа не принят");
    case ScriptLoginBlocked: return QStringLiteral("код доступа заблокирован");
    case ScriptLinkLost: return QStringLiteral("потеряна связь с приемником");
    case -1: return QStringLiteral("нет кода доступа объекта");
    default: return QStringLiteral("обмен прерван");
    }
}
}  // namespace

bool TBatchRunner::GoAll(QString* error)
{
    if (running_)
        return false;
    if (Objects.isEmpty()) {
        if (error)
            *error = "Список объектов пуст";
        return false;
    }
    if (!CheckObjects(error))
        return false;
    // A run that would send no request of the script (an empty script, or
    // one of reads and logins alone, none of which is replayed) writes
    // nothing: no object is contacted, none is ticked.
    PrepareOutScript();
    if (WriteScript.Count() == 0) {
        if (error)
            *error = "В скрипте на запись нет ни одного запроса: объектам нечего записывать";
        return false;
    }
    // On a serial port the requests go to the device on it: the port must
    // open before the run begins (the reason has been shown otherwise).
    if (engine_.DirectFraming && !engine_.EnsurePortOpen())
        return false;
    Done = QList<bool>(Objects.size(), false);
    Results = QStringList();
    for (int i = 0; i < Objects.size(); ++i)
        Results << QString();
    Selected = 0;
    saved_ = engine_.RemoteInfo;
    savedAccessCode_ = engine_.AccessCode;
    running_ = true;
    waitTimer_.start();
    Q_EMIT changed();
    Go();
    return true;
}

void TBatchRunner::Go()
{
    RunScriptForObject();
}

void TBatchRunner::RunScriptForObject()
{
    const int number = CurrentObject();
    TBatchObjectCodes codes{saved_.AccessCode, saved_.RemoteAccessCode};
    if (FindObject)
        if (const auto found = FindObject(number))
            codes = *found;
    engine_.RemoteInfo.ObjectNumber = number;
    engine_.RemoteInfo.AccessCode = codes.AccessCode;
    engine_.RemoteInfo.RemoteAccessCode = codes.RemoteAccessCode;
    engine_.AccessCode = codes.AccessCode;
    refusal_.clear();
    engine_.LogAlways("Выполнение скрипта для объекта " + QString::number(number));
    if (codes.AccessCode == 0) {
        // Nothing could log in: the object is not contacted at all.
        EndScriptObject(-1);
        return;
    }
    // Through the receiver (or the adaptor) the cipher code and the session
    // start go first; the session start's reply sends the configuration
    // queue.  On a serial port the queue goes at once.  The queue: a login
    // with the object's own code, then the writes, the radio system record
    // carrying the object's number.
    if (engine_.DirectFraming) {
        engine_.ControlQueue.Clear();
        engine_.ConfigQueue.Clear();
    } else {
        engine_.BeginSeance(1);
    }
    engine_.ConfigQueue.QueueLogin(codes.AccessCode);
    for (const QByteArray& request : WriteScript)
        engine_.ConfigQueue.Append(BatchScript::PatchForObject(request, number));
    queued_ = engine_.ConfigQueue.Count();
    engine_.OnQueueEmpty = [this] { EndScriptObject(ScriptQueueDrained); };
    engine_.SetIdleFlag(0);
    engine_.SetProgress(0, queued_);
    Q_EMIT changed();
    UpdateWait();
    if (engine_.DirectFraming)
        engine_.SendNext();
}

void TBatchRunner::Refused(const QByteArray& request, const QString& answer)
{
    // The first refusal of the object is the one reported.
    if (running_ && refusal_.isEmpty())
        refusal_ = "не принято: " + BatchScript::DescribeCommand(request) + " - " + answer;
}

void TBatchRunner::EndScriptObject(int reason)
{
    engine_.QueueFinished();
    engine_.SetProgress(0, 0);
    if (!running_)
        return;
    // Ticked only when the object confirmed every request sent to it.
    const bool done = reason == ScriptQueueDrained && refusal_.isEmpty();
    if (reason == ScriptQueueDrained)
        SetResult(done ? QStringLiteral("выполнено") : refusal_);
    else
        SetResult(EndText(reason));
    if (done)
        MarkObjectDone();
    if (!Shown) {
        Finish();
        return;
    }
    if (!NextObject()) {
        Finish();
        engine_.Ui->ShowMessage("Запись скрипта завершена!");
    }
}

void TBatchRunner::SetResult(const QString& text)
{
    if (Selected < 0 || Selected >= Objects.size())
        return;
    while (Results.size() < Objects.size())
        Results << QString();
    Results[Selected] = text;
    engine_.LogAlways("Объект " + Objects[Selected].trimmed() + ": " + text);
    Q_EMIT changed();
}

void TBatchRunner::MarkObjectDone()
{
    if (Selected >= 0 && Selected < Done.size())
        Done[Selected] = true;
    Q_EMIT changed();
}

bool TBatchRunner::NextObject()
{
    if (Selected + 1 >= Objects.size())
        return false;
    ++Selected;
    RunScriptForObject();
    return true;
}

void TBatchRunner::Stop()
{
    if (!running_)
        return;
    SetResult(QStringLiteral("остановлено"));
    Finish();
    engine_.ActionStopExecute();
}

void TBatchRunner::Finish()
{
    running_ = false;
    waitTimer_.stop();
    engine_.RemoteInfo = saved_;
    engine_.AccessCode = savedAccessCode_;
    Q_EMIT changed();
    UpdateWait();
}

QString TBatchRunner::WaitText() const
{
    if (!running_ || Selected < 0 || Selected >= Objects.size())
        return {};
    QString what;
    if (engine_.IsIPLink() && !engine_.ReceiverUp)
        what = "ожидание связи с приемником";
    else if (engine_.SessionStartPending())
        what = "ожидание ответа на начало сеанса";
    else if (!engine_.ConfigQueue.IsEmpty()) {
        const QByteArray& head = engine_.ConfigQueue.Head();
        if (head.size() > 2 && (quint8(head.at(2)) & 0x7F) == CmdLogin)
            what = "ожидание ответа на вход с кодом доступа";
        else
            what = "ожидание ответа на запрос " + QString::number(queued_ - engine_.ConfigQueue.Count() + 1) +
                   " из " + QString::number(queued_) + ": " + BatchScript::DescribeCommand(head);
    } else
        return {};
    if (engine_.RetryCount > 0)
        what += ", попытка " + QString::number(engine_.RetryCount + 1) + " из 10";
    return "Объект " + Objects[Selected].trimmed() + " (" + QString::number(Selected + 1) + " из " +
           QString::number(Objects.size()) + "): " + what;
}

void TBatchRunner::CheckStalled()
{
    // An exchange that ended without a word to the run (nothing queued,
    // nothing awaited, no continuation) ends its object: the run never
    // stands still.  Looked at from the event loop only, never while an
    // exchange step runs.
    if (running_ && engine_.IdleFlag() == 1 && engine_.ConfigQueue.IsEmpty() && engine_.ControlQueue.IsEmpty() &&
        !engine_.OnQueueEmpty && !engine_.ResponseTimerActive()) {
        EndScriptObject(-2);
        return;
    }
    UpdateWait();
}

void TBatchRunner::UpdateWait()
{
    const QString text = WaitText();
    if (text == waitText_)
        return;
    waitText_ = text;
    Q_EMIT waitChanged(text);
}
