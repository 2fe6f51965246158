#pragma once
// The batch run of a request script over a list of objects: the object list
// (kept in "Objects.txt"), the script and the write script, and the run
// itself through the session engine, one object after the other.  The batch
// page shows it; tests drive it without a display.

#include "protocol/Records.h"
#include "protocol/Request.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

class TSessionEngine;

// The codes an object is reached with.
struct TBatchObjectCodes
{
    quint32 AccessCode = 0;
    quint32 RemoteAccessCode = 0;
};

class TBatchRunner : public QObject
{
    Q_OBJECT
public:
    TBatchRunner(TSessionEngine& engine, const QString& folder, QObject* parent = nullptr);
    ~TBatchRunner() override;

    QString Folder;
    TRequestQueue Script;
    TRequestQueue WriteScript;

    // ---- the object list ----------------------------------------------------
    // The lines as typed, their check boxes (ticked only when the object
    // confirmed every write) and what the last run did with each (empty:
    // not run).
    QStringList Objects;
    QList<bool> Done;
    QStringList Results;
    int Selected = -1;
    QString ObjectsFile() const;
    // Loads "Objects.txt"; no file gives an empty list.  A file that cannot
    // be read (or is too large, or holds no text) gives an empty list and
    // ObjectsError.
    void LoadObjects();
    // Why "Objects.txt" was not loaded, naming the file, for the page to
    // show; empty when it was (or there is none).  Such a file is never
    // written over.
    QString ObjectsError;
    // Writes the list back; false (the list unchanged) when it cannot, or
    // when the file was not loaded (it stays as it was).
    bool SaveObjects() const;
    void AddObject(const QString& text);
    void DelObject();
    // The selected line as a number; 0 when none is selected or the line is
    // not a number.
    int CurrentObject() const;
    // Every line must be an object number with a network address; the first
    // that is not gives an error naming it.
    bool CheckObjects(QString* error) const;

    // ---- the script ---------------------------------------------------------
    bool LoadScript(const QString& fileName, QString* error);
    bool SaveScript(const QString& fileName, QString* error) const;
    void ClearScript();
    void PrepareOutScript();

    // ---- the run ------------------------------------------------------------
    // The codes of an object by its number (the network's device list); the
    // selected object's codes are used when it has none.
    std::function<std::optional<TBatchObjectCodes>(int number)> FindObject;
    bool Running() const { return running_; }
    // The continuation goes on only while the page is shown.
    bool Shown = true;
    // Starts the run over every object; false with the reason when the list
    // is empty or holds a line that is no object number.
    bool GoAll(QString* error);
    // Runs the selected object.
    void Go();
    void RunScriptForObject();
    // Ends the current object with a TScriptEnd code and goes on with the
    // next one.
    void EndScriptObject(int reason);
    void MarkObjectDone();
    bool NextObject();
    // Stops the run: the exchange under way ends, no next object starts.
    void Stop();
    // While a run goes on: which object it is on and what it waits for.
    QString WaitText() const;

Q_SIGNALS:
    void changed();
    // WaitText has changed.
    void waitChanged(const QString& text);

private:
    void Finish();
    void SetResult(const QString& text);
    void Refused(const QByteArray& request, const QString& answer);
    void UpdateWait();
    void CheckStalled();
    TSessionEngine& engine_;
    bool running_ = false;
    // The selected object before the run, selected again after it.
    TRemoteInfo saved_;
    quint32 savedAccessCode_ = 0;
    // The current object: the requests queued for it and the first one it
    // refused (with the device's answer).
    int queued_ = 0;
    QString refusal_;
    QString waitText_;
    QTimer waitTimer_;
};
