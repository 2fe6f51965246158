#include "batch/BatchRunner.h"

#include "app/engine/SessionEngine.h"
#include "batch/BatchScript.h"
#include "protocol/Cp1251.h"
#include "protocol/Frame.h"
#include "protocol/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

TBatchRunner::TBatchRunner(TSessionEngine& engine, const QString& folder, QObject* parent)
    : QObject(parent), Folder(folder), engine_(engine)
{
    engine_.EndScriptObject = [this](int reason) { EndScriptObject(reason); };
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

void TBatchRunner::LoadObjects()
{
    Objects.clear();
    Done.clear();
    Selected = -1;
    QFile file(ObjectsFile());
    // An object list is a few thousand short lines at most.
    constexpr qint64 kMaxSize = 1024 * 1024;
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxSize) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            if (i == lines.size() - 1 && line.isEmpty())
                break;
            Objects << FromCp1251(line);
            Done << false;
        }
    }
    Q_EMIT changed();
}

bool TBatchRunner::SaveObjects() const
{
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
    Q_EMIT changed();
}

void TBatchRunner::DelObject()
{
    if (Selected < 0 || Selected >= Objects.size())
        return;
    Objects.removeAt(Selected);
    Done.removeAt(Selected);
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
    PrepareOutScript();
    for (bool& d : Done)
        d = false;
    Selected = 0;
    saved_ = engine_.RemoteInfo;
    savedAccessCode_ = engine_.AccessCode;
    running_ = true;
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
    engine_.Log("Выполнение скрипта для объекта " + QString::number(number));
    // The cipher code and the session start go first; the session start's
    // reply sends the configuration queue: a login with the object's own
    // code, then the writes, the radio system record carrying the object's
    // number.
    engine_.BeginSeance(1);
    engine_.ConfigQueue.QueueLogin(codes.AccessCode);
    for (const QByteArray& request : WriteScript)
        engine_.ConfigQueue.Append(BatchScript::PatchForObject(request, number));
    engine_.OnQueueEmpty = [this] { EndScriptObject(0); };
    engine_.SetIdleFlag(0);
    engine_.SetProgress(0, engine_.ConfigQueue.Count());
    Q_EMIT changed();
}

void TBatchRunner::EndScriptObject(int reason)
{
    engine_.QueueFinished();
    engine_.SetProgress(0, 0);
    if (!running_)
        return;
    if (!Shown) {
        Finish();
        return;
    }
    if (reason != 2)
        MarkObjectDone();
    if (!NextObject()) {
        Finish();
        engine_.Ui->ShowMessage("Запись скрипта завершена!");
    }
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
    Finish();
    engine_.ActionStopExecute();
}

void TBatchRunner::Finish()
{
    running_ = false;
    engine_.RemoteInfo = saved_;
    engine_.AccessCode = savedAccessCode_;
    Q_EMIT changed();
}
