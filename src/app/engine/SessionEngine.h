#pragma once
// The session engine: request queues, framing, reply parsing, time-outs and
// retries, the device session (access code, login, identification), the page
// factory, whole-configuration transfers, the device clock and identifiers,
// and the COM link's management.  The main window owns one engine and shows
// its state; the engine reports through signals and asks the user through
// TEngineUi.  Everything runs in the main thread; nothing waits for a reply:
// every asynchronous step ends by installing its continuation in
// OnQueueEmpty or by sending the next request.

#include "app/engine/StatusForms.h"
#include "app/engine/DevicePage.h"
#include "app/engine/EngineUi.h"
#include "app/engine/WriteCut.h"
#include "protocol/Frame.h"
#include "protocol/Records.h"
#include "protocol/Request.h"
#include "protocol/Scrambler.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class TIOUnit;
class TFrameLink;
class TControlSenderThread;
class TEzusbDriver;
class TUSBThreads;
struct NetFrameHeader;
class TComSearcher;

enum class TLinkState { Closed, Open, Error };

// How one object's exchange of a batch run ended: the code the batch
// continuation (EndScriptObject) is called with.
enum TScriptEnd : int {
    ScriptQueueDrained = 0,  // every request of the object was answered
    ScriptNoAnswer = 2,      // a request stayed unanswered through its retries
    ScriptNoSession,         // the session start stayed unanswered
    ScriptLoginRefused,      // the access code was refused and no other given
    ScriptLoginBlocked,      // the access code is blocked for a while
    ScriptLinkLost,          // the receiver channel (or the port) went
};

class TSessionEngine : public QObject
{
    Q_OBJECT
public:
    explicit TSessionEngine(QObject* parent = nullptr);
    ~TSessionEngine() override;

    // ---- wiring --------------------------------------------------------
    void SetUi(TEngineUi* ui) { Ui = ui ? ui : &nullUi_; }
    TEngineUi* Ui;

    // ---- session state -------------------------------------------------
    TRequestQueue ConfigQueue;
    TRequestQueue ControlQueue;
    TRequestQueue ScriptQueue;
    int RetryCount = 0;
    quint32 AccessCode = 0;
    DeviceInfoRecord DeviceInfo;
    DeviceTimeRecord DeviceTime;
    quint32 LoadedSerial = 0;
    bool RereadMode = false;
    bool DirectFraming = true;
    int OwnNetAddress = 4095;
    // The continuation run once when ConfigQueue drains.
    std::function<void()> OnQueueEmpty;
    // The receiver of device announcements (address, its decimal text).
    std::function<void(int, const QString&)> OnEcho;
    // Zone function codes that the current page sets with its defaults.
    std::array<quint32, 6> ZoneFunctionCodes{};
    // The session's scrambler (network payloads).
    TScrambler Scrambler;
    // The selected object of the connection setup.
    TRemoteInfo RemoteInfo;
    // The protocol log pane is shown: only then are log lines written.
    bool LogShown = false;
    // The COM port is chosen by the automatic search ("AUTO").
    bool AutoPort = false;
    // Script recording runs (the record marker is shown).
    bool Recording = false;
    // Changes applied in an editor that are neither on the device nor in a
    // file; the window asks before it drops them.
    bool ChangesUnsaved = false;
    // A whole read began and did not end (stopped, failed), or ended with a
    // record that came short: the configuration on screen is partly the
    // device's and partly what was there before.
    bool ReadIncomplete = false;
    // A reply carried fewer bytes than the record it fills (count of size):
    // the log says which record, and the exchange under way remembers it, so
    // that a whole read meeting one ends incomplete.  A record the device
    // refuses is no such record: devices refuse the records they lack.
    void NoteShortRecord(quint8 type, int index, int count, int size);
    // The records that came short in the exchange under way, or in the read
    // just ended while its end is shown, as the log names them (RecordName),
    // and as the status line does (ShortRecordName).
    const QStringList& ShortRecords() const { return shortRecords_; }
    const QStringList& ShortRecordNames() const { return shortRecordNames_; }

    // The idle flag: 1 no exchange runs, 0 an exchange runs.
    int IdleFlag() const { return idleFlag_; }
    void SetIdleFlag(int flag);
    // A write after an editor's apply waits for the device's serial number.
    bool SerialCheckPending() const { return singleWriteCheck_; }
    // The write-mode tag: 1 the identification under way starts a whole write.
    int WriteModeTag = 0;
    // Busy: an exchange runs in the configuration mode, or a bulk read runs.
    bool IsBusy();

    int ProgressMax() const { return progressMax_; }
    int ProgressPos() const { return progressPos_; }
    void SetProgress(int position, int maximum);

    // ---- intervals (milliseconds) ----------------------------------------
    int ResponseTimeout = 5000;   // Timer1: 10000 on the receiver link
    int BusyWait = 100;           // each of the two waits after "busy"
    int CrcWait = 100;            // the wait after "CRC error"
    int NetSendWait = 100;        // the wait before the next network request
    int InitBusyWait = 500;       // network answer code 3
    int WatchdogInterval = 5000;  // Timer2

    // ---- requests (the builders append to ConfigQueue) --------------------
    bool QueueRequest(quint8 command, const quint8* data, int count, quint8 type, quint8 index);
    bool QueueWriteParam(const quint8* data, int count, quint8 type, quint8 index);
    void QueueReadParam(quint8 type, quint8 index);
    void QueueCommand(quint8 command, quint8 first, quint8 second);
    void QueueShortRequest(quint8 command, quint8 type, quint8 index);
    void QueueReadInfo(quint8 item);
    void QueueLogin();
    // The computer's clock as the device's (type 25, 7 bytes).
    void QueueClockWrite();
    void ClearConfigQueue() { ConfigQueue.Clear(); }
    void ClearControlQueue() { ControlQueue.Clear(); }
    void ClearScriptQueue() { ScriptQueue.Clear(); }
    void RecordRequests();
    void InitDevice();
    // The initialise command is the head of ConfigQueue: sent, not answered.
    bool InitPending() const;
    // Drops an initialise command that is still unanswered (its wait is over).
    void DropPendingInit();
    // The answer to the initialise command while someone waits for it: 0 the
    // device initialised, an answer code when it refused.  While it is set
    // the response time-out neither sends the command again nor gives up:
    // the device answers once it has reset, and the waiter bounds the wait.
    std::function<void(int answer)> OnInitAnswer;

    // ---- remote-node requests (RemoteNode.cpp) ------------------------------
    // Counts every remote-node request built; its low 16 bits (8 in a
    // statistics request) go into the request.
    quint32 RequestNumber = 0;
    void QueueRouteRead(int address, int operation);
    void QueueNextRouteRead(int address);
    void QueueRouteWrite(const TRouteRecord& record, int receiver);
    void QueueRouteDelete(int address, int priority);
    void QueueObjectWrite(const TLocalObjectRecord& record);
    void QueueObjectDelete(int address);
    void QueueObjectRead(int operation);
    void QueueStatisticsRead(int address, int operation, int parameter);
    // The waits before a remote-node request is sent again after "busy" (8)
    // and "CRC error" (9); it is sent again as often as the node answers so.
    int RemoteBusyWait = 1000;
    int RemoteCrcWait = 200;

    // ---- sending ---------------------------------------------------------
    void SendNext();
    // Throws TFrameError for a head that is no request.
    void SendQueueHead();
    void SendControlHead();
    // The log's hex text of a request's frame; every key and code in it is
    // masked (LogMask).
    static QString LoggedFrameText(const QByteArray& request, const QByteArray& frame);

    // ---- reply parsing ---------------------------------------------------
    void ParseDirectReply(TIOUnit* sender, QByteArray& buffer);
    void ParseRemoteReply(TIOUnit* sender, QByteArray& buffer);
    void ParseNetFrames(QByteArray& buffer);
    void OnConfigReply(const quint8* reply, int payloadLength);
    // The receiver channel's packet callback (one checked frame).
    void OnPacket(const quint8* data, int length);
    // The adaptor's received chunks, collected into one buffer.
    void CollectUsbFrames(const QList<QByteArray>& chunks);
    void OnEchoFrame(const quint8* payload, int address, int length);
    // Sends the broadcast device search through the USB adaptor.
    void ActionRefreshEchoListExecute();
    // Handler that later links and pages fill; by default it only takes
    // the queue step.
    std::function<void(const quint8* reply, int length)> RemoteNodeReplyHandler;
    void OnRemoteNodeReply(const quint8* reply, int length);

    // ---- control protocol and remote sessions --------------------------------
    quint32 CipherCode = 0;
    // 0: the session-start reply starts an identification; otherwise it only
    // continues sending ConfigQueue.
    int RemoteSessionMode = 0;
    // The cipher-code reply sends the firmware update command instead of the
    // session start.
    bool UpdateAfterCipher = false;
    void QueueRequestCipherCode(int objectNumber);
    void QueueDeviceCommand(quint8 command);
    void QueueTftpUpdateCommand();
    // The control queue holds the cipher-code request or the session start:
    // the configuration requests wait for the session.
    bool SessionStartPending() const;
    void BeginSeance(int mode);
    void BeginTftpUpdate();
    // A remote configuration session is open with the selected object on the
    // selected link: from the object's reply to the session start until the
    // link that carried it goes (the receiver channel's socket closes or the
    // channel is closed, the adaptor is closed, another link is selected),
    // "Стоп" or an exchange given up for want of an answer, a new session
    // start or firmware update command, or the object's reply that the
    // session ended; a session with another object counts as none.
    bool RemoteSessionOpen() const;
    void CloseRemoteSession();
    // An exchange on the receiver or adaptor link that finds no session
    // open starts one first, without an identification: its reply sends the
    // configuration queue (while it is pending, SessionStartPending).
    void OpenRemoteSessionIfNone();
    // A short exchange (a single write, a clock, code or identifier read or
    // write): the session with its login, and a remote session where none
    // is open; then its requests are queued and SendShortExchange sends
    // them.
    bool BeginShortExchange(bool login = true);
    void SendShortExchange();
    // A port-19 packet from the object the session addresses.
    void OnControlReply(const quint8* packet, int length);
    static QString FrameDescription(const NetFrameHeader& header);

    // ---- time-out and retries ----------------------------------------------
    void StartResponseTimer();
    void StopResponseTimer();
    void EndTO();
    void StartUdpTimeout();
    void UdpTimeout();
    bool IsIPLink() const { return PortName == "IP"; }
    // A serial port (chosen or found automatically), not the adaptor or a
    // network link.
    bool ComLink() const { return !PortName.isEmpty() && PortName != "IP" && PortName != "USB" && PortName != "UDP"; }
    bool IsBatchRunning() { return Ui->IsBatchPageShown(); }
    bool ResponseTimerActive() const { return Timer1.isActive(); }
    QTimer Timer1;

    // ---- the user's time ---------------------------------------------------
    // The engine waits on the device: a request's response time-out or the
    // wait before a resend runs, or stands held for the user (TUserWait).
    bool WaitsOnDevice() const;
    // What a device sent is being handled: its reply parsed, and the queue
    // step and the continuation that the reply runs.
    bool HandlingReply() const { return replyDepth_ > 0; }
    // A box or a question that waits for the user while the engine waits on
    // the device: the response time-out and the resend wait stand still
    // while it is open, and count afresh once it has closed, unless the
    // exchange has moved meanwhile (a reply came, it was stopped or ended).
    // So the time the user takes costs the exchange nothing: no resend, no
    // "Таймаут!", no exchange given up.  Nested waits end with the outermost.
    class TUserWait
    {
    public:
        explicit TUserWait(TSessionEngine& engine) : engine_(engine) { engine_.HoldWaits(); }
        ~TUserWait() { engine_.ResumeWaits(); }
        TUserWait(const TUserWait&) = delete;
        TUserWait& operator=(const TUserWait&) = delete;

    private:
        TSessionEngine& engine_;
    };
    // The batch continuation (ends the current object's run with a
    // TScriptEnd code).
    std::function<void(int code)> EndScriptObject;

    // ---- device session ----------------------------------------------------
    // login false: the session's requests go without a login in front (and
    // no access code is asked for).
    bool BeginSession(bool login = true);
    // The session of a state panel's poll: as BeginSession, but an editor's
    // pending change stays where it is (a poll writes nothing the user did
    // not apply).
    bool BeginPollSession();
    void StartIdentification();
    void OnInfoReply(const quint8* data, int count, int item);
    void SerialReceived(quint32 serial);
    // The serial number read was answered short or refused: a write it was
    // to guard stops, with the refusal given (or the common one) shown.
    void SerialUnanswered(const QString& refusal = QString());

    // ---- pages -----------------------------------------------------------
    // The page replies go to: the configuration's, or the page of a device
    // of another type whose state is being shown.
    TDevicePage* CurrentPage() const { return currentPage_; }
    // The configuration on screen, also while the state of a device of
    // another type is shown.
    TDevicePage* ConfigurationPage() const { return keptConfig_ ? keptConfig_.data() : currentPage_.data(); }
    // The configuration's identity (DeviceInfo unless a state view keeps it
    // aside).
    const DeviceInfoRecord& ConfigurationInfo() const { return keptConfig_ ? keptInfo_ : DeviceInfo; }
    TDevicePage* CreateModelPage(int code);
    // A new configuration (or none): the old one goes, and so does a state
    // page shown in its place.
    void SetPage(TDevicePage* page);
    // The state view keeps the configuration and its identity aside: the
    // state forms' polls and a state read change neither.
    void KeepConfiguration();
    // The configuration kept aside by the state view becomes current again
    // with its identity; a state page of another type goes.
    void RestoreConfiguration();
    // A new offline configuration of a model.
    void CreateDeviceItemClick(int typeCode);

    // ---- whole transfers -------------------------------------------------
    void ActionLoadFromDeviceExecute();
    void ActionSaveToDeviceExecute();
    void ActionStopExecute();
    void BeginReadAll();
    void BeginWriteAll();
    void StartTransfer();
    void TXQueueIsEmptyEvent();
    // The tree is being built anew at the end of a whole write
    // (TXQueueIsEmptyEvent): the node selected again opens its editor and
    // starts no exchange of its own that would say something else than the
    // write's end on the status line.  Not so after a whole read or an
    // import: there the node's editor does as it does whenever it opens.
    bool RebuildingAfterWholeWrite() const { return rebuildingAfterWholeWrite_; }
    // The writes that follow an editor's apply begin: a session, then the
    // device's type code and serial number, so that the records never go
    // into a device of another type or another device than the one the
    // configuration was read from.  False when the session could not start;
    // the caller queues nothing then.
    // login: false where the exchange has no login of its own.
    bool BeginSingleWrite(bool login = true);
    // The writes of an editor's apply that do not go through the
    // configuration queue (the module on the UDP link, which is identified by
    // its search answer): said and ended like the others.
    void BeginDirectSingleWrite();
    bool SingleWriteRuns() const { return singleWriteRuns_; }
    // A record write answered by the device in the whole or single write
    // under way, or in the one just ended: its request, the device's refusal
    // (empty when it took the record), and how the status line (Name) and
    // the log and the line's hint (LoggedName) name it: a record as its page
    // names it when its answer is noted (ShortRecordName, RecordName); an
    // entry of another kind carries names of its own.
    struct TWriteOutcome
    {
        quint8 Command = 0;
        quint8 Type = 0;
        quint8 Index = 0;
        QString Refusal;
        // As the status line and as the log name it (RecordName,
        // ShortRecordName; a node's table entry as its list names it).
        QString Name;
        QString LoggedName;
        // A change of a relay node's table entry (a remote-node write or
        // delete) instead of a record: the request; empty for a record.
        QByteArray NodeRequest;
    };
    // The records the device refused in that write, each once, in the order
    // refused; and those it took and never refused.
    QList<TWriteOutcome> RefusedWrites() const;
    QList<TWriteOutcome> TakenWrites() const;
    // The whole or single write just ended was cut off (no answer in the
    // end, or the line went) with records still to go: how far it got.
    // Null for any other end, and once another exchange begins.
    const TWriteCut* WriteCutOff() const { return writeCut_ ? &*writeCut_ : nullptr; }
    // The watchdog is trying the port again (Timer2Timer): what the link
    // says meanwhile is the try's.
    bool PortRetrying() const { return portRetrying_; }
    // A record as the log names it: the item of the page's tree it belongs
    // to, where the tree shows one, then "«name» (тип T, индекс I)"
    // ("вход <4> «Конфигурация входа» (тип 60, индекс 3)"); and short, as
    // the status line names it: the item and "«name»", or "«name»[I]" for a
    // record of no item.  Without a page, or a command of the lists, no item.
    static QString RecordName(quint8 command, quint8 type, int index, const TDevicePage* page = nullptr);
    static QString ShortRecordName(quint8 command, quint8 type, int index, const TDevicePage* page = nullptr);
    // After a relay list's writes and the read back of its table: the
    // changes the node refused, in this write or before, stay in the page's
    // tables (as a refused record stays in the configuration) and pending
    // (TPendingTableChanges), each entry as its last change left it; what
    // the node took is as read back.  rewritten: the tables are written
    // whole next (a whole write), and their writes alone tell what the node
    // took: the earlier changes' answers are dropped.
    void KeepRefusedTableChanges(bool rewritten = false);
    // After a whole write: the pending changes as its answers leave them.
    void SettleWrittenTables();
    // Whether the configuration has a relay node's table change that the
    // node has not taken.
    bool TableChangesPending() const;
    // The pending table changes that the write under way has not refused
    // again (refused by an earlier one), named as the lists name them, each
    // once, and with the node's answers.
    TStillRefused StillRefusedTableChanges() const;
    // The device's refusal as the user is told it: "Прибор ответил «answer»",
    // then " на запрос «request»" where the request is named, and a full stop.
    static QString RefusalText(const QString& answer, const QString& request = QString());
    // A single write that cannot go on: the first reason given is the one
    // reported when the write ends.
    void NoteSingleWriteFailure(const QString& why);
    // A change applied while the configuration has no device to go to: it
    // stays in the configuration, unsaved, and the window says so.
    void KeepChangeOffline();
    void Announce(const QString& text) { Q_EMIT announced(text); }
    // A write into a device of another type than the configuration's is
    // refused (the whole write's message); the exchange ends.
    void RefuseOtherDeviceType();
    // Why the current configuration, not the module's, is not written over
    // the UDP link: its device named by name and type code.
    QString UdpWriteRefusal() const;
    // Queues the serial number read that refuses another device than the
    // one the configuration was read from (as before a single write).
    void QueueSerialCheck();
    // A read (or write) on a link whose exchange hooks are not installed:
    // says so, leaves the engine idle and returns true.
    bool LinkRoadMissing(bool write);
    // The selected serial port is open, or opens now; otherwise says why,
    // leaves the engine idle and returns false.
    bool EnsurePortOpen();
    void RunQueue();
    // Sends the head of the configuration queue, unless a request is under
    // way: then the new requests go out with its queue steps.
    void StartQueue();
    void QueueFinished();
    void EndReread();
    // Link hooks of the other links (UDP module read and write, remote
    // sessions through the receiver or the adaptor).
    std::function<void()> UdpRead;
    std::function<void()> UdpWrite;

    // ---- clock, identifier, codes ----------------------------------------
    // The computer's local time; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // The difference between the device clock and now as the time editor
    // shows it: "H:mm:ss" below a day, "более суток" from a day on; nothing
    // when the record holds no valid date and time.
    static std::optional<QString> ClockDifferenceText(const DeviceTimeRecord& device, const QDateTime& now);
    void BeginReadTime();
    void EndReadTime();
    void BeginWriteTime();
    void EndWriteTime();
    void BeginWriteID();
    // The end of a code or identifier write of record (type, 0): logged when
    // the device took it, said on screen when it refused it.
    void EndWriteID(quint8 type);
    bool WriteTaken(quint8 type) const;
    void ReportRefusedWrite();
    void BeginWriteAccessCode();
    // A code typed for a code change is no number of its range: a beep, the
    // exchange marked ended and the message.
    void RefuseCodeText(const QString& message);
    // Writes a new remote access code (type 55).
    void ChangeRemoteCode(quint32 code);
    // Failure replies since the session began ("<ОК>" ones excepted, which
    // refuse nothing).
    int FailedReplies = 0;
    // The device's answer to a request of (command, type, index) that it
    // refused since the session began; empty when it refused none such.
    QString RefusalOf(quint8 command, quint8 type, quint8 index) const;
    // The end of a clock write: true when the device took it.  Otherwise the
    // exchange ends, and the log and the screen say that the clock was not
    // written, with the device's answer.
    bool ClockWriteTaken();
    // A key read was answered "not read" (the wait window shows its hint).
    std::function<void()> OnKeyNotRead;

    // ---- the COM link ----------------------------------------------------
    QString PortName;
    TLinkState PortState = TLinkState::Closed;
    QString ComStateText = "Откл.";
    // The last failure to open or keep the serial port, as logged.
    QString LastPortError;
    TIOUnit* IOUnit = nullptr;
    bool ProgrammingMode = false;
    bool Boot2File = false;
    int ProgrammingCountdown = 0;
    // The firmware page's data hook in programming mode.
    std::function<void(TIOUnit*, QByteArray&)> BootDataHook;
    std::function<void()> ShowBootNotice;
    QTimer Timer2;  // link watchdog
    // The network links; null when absent.
    TFrameLink* UsbLink = nullptr;
    TFrameLink* ReceiverChannel = nullptr;
    std::function<void()> OpenReceiverChannel;
    std::function<void()> CloseReceiverChannel;
    std::function<void()> OpenUsb;
    std::function<void()> CloseUsb;
    std::function<void()> OpenUdp;
    std::function<void()> CloseUdp;
    // Receiver channel is up (Panel7 in the normal text colour on "IP").
    bool ReceiverUp = false;
    // The receiver's TCP port; the host is the setting "RemoteCfgServer".
    int ReceiverPort = DefaultReceiverPort;
    // The port every engine starts with: 8808; the test programs give one
    // of their own, so that no test reaches a receiver running here.
    static int DefaultReceiverPort;
    // The receiver channel the engine opens by default (the hooks above can
    // replace it); null until the first opening.
    TControlSenderThread* Channel() const { return channel_; }
    void OpenChannel();
    void CloseChannel();
    void OnChannelConnect();
    void ClientSocketDisconnect();
    void OnChannelOpen();
    void OnChannelError(const QString& text);

    // ---- the RS232-USB adaptor -------------------------------------------
    // The adaptor driver: libusb unless set (tests set a fake) before the
    // first selection of "USB".
    TEzusbDriver* UsbDriver = nullptr;
    // Makes the driver when none is set: libusb; the test programs make one
    // that sees no adaptor, so that no test reaches the machine's USB.
    static std::function<std::unique_ptr<TEzusbDriver>()> DefaultUsbDriver;
    // Where the adaptor name locks live; empty: the user's runtime folder.
    QString UsbLockFolder;
    // The adaptor link, created at the first selection of "USB"; null before.
    TUSBThreads* Usb() const { return usb_; }
    void OpenUsbAdaptor();
    void CloseUsbAdaptor();
    void UsbOpened();
    void UsbClosed();
    // Drains the adaptor's received chunks into the frame parser.
    void UsbData();

    void SelectPort(const QString& name);
    void OpenPort();
    void ClosePort();
    void HandlePortOpen();
    void HandlePortError();
    void HandlePortClose();
    // The state of a link without a port of its own (the receiver channel,
    // the UDP link): shown as the port's is, with the link's name while it
    // is up.
    void ShowNetLinkState(TLinkState state);
    // The open port's line has gone (adaptor unplugged): the port is closed
    // already; the exchange under way ends and the watchdog reopens it.
    void PortLost(const QString& message);
    void AttachIOUnit();
    void DetachIOUnit();
    void FirstWriteDone(TIOUnit* sender);
    void SetProgrammingMode(bool on);
    void Timer2Timer();
    void LogReceived(int count, const QByteArray& buffer);
    void AutoSelectPort();
    void PortFound(TComSearcher* searcher);
    // The device path of the selected port name (settings "SerialComm").
    QString PortDevicePath(const QString& name) const;

    // ---- protocol log ------------------------------------------------------
    void Log(const QString& text);
    static QString TimePrefix();
    void LogCommand(quint8 command, quint8 type, quint8 index);
    // A line written while the pane is shown, without the time prefix.
    void LogRaw(const QString& text);
    // A line written even while the pane is hidden.
    void LogAlways(const QString& text);

Q_SIGNALS:
    void logLine(const QString& line);
    void logAppend(const QString& text);  // appended to the last line
    void progressChanged(int position, int maximum);
    void idleChanged(int idleFlag);
    void linkStateChanged();
    void namePanelChanged(const QString& text);
    void pageChanged(TDevicePage* page);
    void recordCountChanged(int count);
    // A failure reply has taken a request off ConfigQueue (busy and CRC
    // answers, which send it again, and "<ОК>" answers, which refuse
    // nothing, do not count); answer: its text.
    void requestRefused(const QByteArray& request, const QString& answer);
    // A single write begins (before the session asks for anything) and ends:
    // written when the device confirmed every record, otherwise why not (a
    // sentence; empty when the window knows better, as for a cancelled
    // access code).
    void singleWriteStarted();
    void singleWriteEnded(bool written, const QString& why);
    // An applied change stays in the configuration only (no device read).
    void changeKeptOffline();
    // A line for the status line: what a short exchange does or did.
    void announced(const QString& text);
    // The running exchange was stopped ("Стоп", a failure that ends the
    // session): a wait for the device ends with it.
    void exchangeStopped();

private:
    void DestroyUsb();
    void RunContinuation();
    // TUserWait's two halves.
    void HoldWaits();
    void ResumeWaits();
    // The scope of handling what a device sent (HandlingReply).
    struct TReplyScope
    {
        explicit TReplyScope(TSessionEngine& engine) : engine_(engine) { ++engine_.replyDepth_; }
        ~TReplyScope() { --engine_.replyDepth_; }
        TReplyScope(const TReplyScope&) = delete;
        TReplyScope& operator=(const TReplyScope&) = delete;
        TSessionEngine& engine_;
    };
    int replyDepth_ = 0;
    // Counts every start and stop of the response time-out and every wait
    // before a resend: a held wait resumes only where none came meanwhile.
    quint64 waitStamp_ = 0;
    int userWaits_ = 0;          // TUserWait scopes open
    quint64 heldStamp_ = 0;
    bool heldTimeout_ = false;   // the response time-out ran when held
    bool heldUdp_ = false;       // ... as the UDP link's
    int heldSendWait_ = -1;      // the resend wait's remaining milliseconds, or -1
    // An exchange that ends otherwise than by draining its queue: during a
    // batch run the continuation ends the current object with the code
    // (the queue step calls it), otherwise it is dropped.
    void EndObjectOrDropContinuation(int code);
    void Defer(int delay, std::function<void()> step);
    void DirectQueueStep(bool sentMeanwhile);
    // A request has gone out and waits for its reply (or for its resend).
    bool RequestUnderWay() const;
    // The single write under way ends: its outcome is reported.
    void EndSingleWrite();
    // A failure reply to a request of a single write (busy and CRC answers
    // excepted, which are sent again).
    void NoteRefusedRequest(quint8 command, quint8 type, quint8 index, const QString& answer);
    // A reply to a record write: taken (answer empty) or refused.
    void NoteWriteAnswer(quint8 command, quint8 type, quint8 index, const QString& answer);
    // A node's status reply to the remote-node request at the head: for a
    // change of a table entry, taken (code 0) or refused, as a record write.
    void NoteNodeAnswer(const QByteArray& request, quint8 code);
    // BeginSession; applyEdit: an editor's pending change is applied first.
    bool StartSession(bool login, bool applyEdit);
    // BeginSession; wholeWrite: the session is a whole write's, and an
    // editor it applies writes as part of that write.
    bool BeginWholeWriteSession(bool wholeWrite);
    // The one rule of every link: a failure reply refuses its request unless
    // its answer code is 0 ("<ОК>").
    static bool IsRefusal(bool failure, quint8 code);
    // Whether a reply of (command, type, index) answers the head of
    // ConfigQueue; a reply that does not (a further answer to a resent
    // request, a late answer to one given up or stopped, an answer to nothing
    // asked) is logged, and is to be left alone.
    bool AnswersHead(quint8 command, quint8 type, quint8 index);
    // The head's answer in the records of the exchange: a taken write, or a
    // counted failure, noted as a refusal when refusalNoted.
    void NoteHeadAnswer(quint8 command, quint8 type, quint8 index, bool failure, quint8 code, const QString& answer,
                        bool refusalNoted);
    // The head of that id has its answer: it leaves the queue (said refused
    // unless the answer takes it), unless handling the answer took it
    // already.
    void RemoveAnsweredHead(quint64 headId, bool failure, quint8 code, const QString& answer);
    // The transmissions of configuration requests that wait for an answer.
    TAnswersDue answersDue_;
    void HandleDirectFailure(quint8 code, quint8 command);
    void DispatchReply(quint8 command, quint8 type, quint8 index, const quint8* data, int count, bool network);
    void BulkTransferEnd(quint8 index);
    void AdvanceProgress();
    NetRoute SelectedRoute(bool control) const;
    void QueueRemoteNodeRequest(int group, int operation, int address, int qualifier, const quint8* data,
                                int count, int parameter = -1);
    bool RemoteReplyMatchesHead(const quint8* reply) const;
    // On the receiver link whose channel is not up: "Нет связи с приемником"
    // with the receiver's address and the channel's last failure; otherwise
    // empty.
    QString ReceiverDownText() const;
    static constexpr const char* kNoReceiver = "Нет связи с приемником";
    // The message that ends an exchange no reply came to: it names the
    // receiver when its channel was down (receiverDown not empty).
    static QString NoAnswerMessage(const QString& receiverDown);
    bool remoteSession_ = false;
    int remoteSessionObject_ = 0;
    QString remoteSessionLink_;
    void RemoteGroupStep(const quint8* reply, int length, bool status);
    void RemoteStatusStep(quint8 code);
    void RemoteFollowUp(const quint8* reply);
    void RemoteQueueStep();
    // Refused requests of the session: (command, type, index) → the answer.
    QMap<quint32, QString> refusals_;

    TControlSenderThread* channel_ = nullptr;
    std::unique_ptr<TEzusbDriver> ownUsbDriver_;
    TUSBThreads* usb_ = nullptr;
    TNullUi nullUi_;
    QPointer<TDevicePage> currentPage_;
    // The configuration and its identity while a state read keeps them
    // aside.
    QPointer<TDevicePage> keptConfig_;
    DeviceInfoRecord keptInfo_;
    std::array<quint32, 6> keptZones_{};
    void ReplaceCurrentPage(TDevicePage* page);
    int idleFlag_ = 1;
    int progressMax_ = 0;
    int progressPos_ = 0;
    QTimer sendTimer_;  // the waits before a resend
    std::function<void()> pendingStep_;
    quint64 sendCount_ = 0;  // requests sent so far
    bool udpTimeout_ = false;
    bool singleWriteCheck_ = false;
    bool singleWriteRuns_ = false;
    // Another exchange began while the single write ran: its requests go
    // behind the write's and its continuation replaces the write's, so the
    // write ends when that queue drains.
    bool singleWriteJoined_ = false;
    bool rebuildingAfterWholeWrite_ = false;
    // The short exchange being begun queues behind a request under way.
    bool shortExchangeBehind_ = false;
    int singleWriteTypeChecks_ = 0;  // type-code reads of single writes still unanswered
    QString singleWriteFailure_;
    // The session of a whole write is starting and applies the open editor:
    // the writes the editor's change begins go with the whole write and end
    // with it (no single write of their own is reported).
    bool applyingForWholeWrite_ = false;
    // A whole write ("Записать в прибор") runs, from the action to its end.
    bool wholeWrite_ = false;
    QList<TWriteOutcome> writeOutcomes_;
    // The node's answers to the table changes among them.
    std::vector<TNodeTableAnswer> NodeTableAnswers() const;
    // The write under way is cut off here, for that reason: what it had got
    // through to, and the request at the head of the queue as the first
    // record not taken.
    // A configuration the device took in part is not the device's.
    void NoteWriteCut(const QString& reason);
    std::optional<TWriteCut> writeCut_;
    bool portRetrying_ = false;
    bool stoppedMidway_ = false;  // "Стоп" ended an exchange under way
    QStringList shortRecords_;
    QStringList shortRecordNames_;
    bool portOpen_ = false;
};

// A request at the head of a queue that is no request.
class TFrameError : public std::runtime_error
{
public:
    TFrameError() : std::runtime_error("Некорректный формат команды!") {}
};
