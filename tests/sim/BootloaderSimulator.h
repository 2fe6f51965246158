#pragma once
// A device in its bootloader: it asks for the firmware image page by page
// with request frames, checks every page reply's length and check, confirms
// what it received and keeps the pages, so that a test can compare them with
// the file.  It can be told to report a fault, to send a frame with a wrong
// check, to put a stray byte into the stream or to stop asking after some
// pages.  Attach() puts it behind a transport (the pseudo-terminal).

#include "sim/DeviceSimulator.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <map>

class QTimer;
class TSimTransport;

class TBootloaderSimulator : public QObject
{
    Q_OBJECT
public:
    explicit TBootloaderSimulator(QObject* parent = nullptr);
    ~TBootloaderSimulator() override;

    // ---- the device ------------------------------------------------------
    int PageCount = 1;
    int PageSize = 8;               // bytes per page in the file: 8 + 2 per word
    quint8 HardwareFirst = 0xFF;    // 0xFF: no firmware yet
    quint16 HardwareMiddle = 0;
    quint8 HardwareLast = 0;
    quint16 SoftwareVersion = 0xFFFF;
    quint16 PageFlags = 0;          // bits 12-15 of every page word

    // ---- faults ------------------------------------------------------------
    int StopAfter = -1;             // go silent once this many pages are confirmed
    int FaultAtPage = -1;           // report a fault instead of asking for this page
    int BadCheckAtPage = -1;        // the first request of this page carries a wrong check
    int GarbageBeforePage = -1;     // a stray 0x55 and junk ahead of this page's request
    // While no valid reply comes, the request goes out again after this
    // long (0: never).
    int RepeatMs = 0;

    // ---- what happened ---------------------------------------------------
    std::map<int, QByteArray> Pages;  // page number -> the 8 header bytes and the data
    QList<int> Requested;             // the pages asked for, in order
    QList<quint16> ReplyPageWords;    // the page word of every accepted reply
    int BadReplies = 0;
    bool Done = false;                // every page received and confirmed
    // The pages received, in page order, as they sit in the file.
    QByteArray Image() const;

    // The request for page 0, as after switching the device on.
    QList<TSimWrite> PowerOn();
    // Bytes from the line; the frames to send back.
    QList<TSimWrite> Receive(const QByteArray& bytes);
    // Answers through the transport and starts asking.
    void Attach(TSimTransport& transport, bool powerOn = true);

    // A frame of the given kind for a page, with its check.
    QByteArray Frame(quint8 kind, int page) const;

private:
    QList<TSimWrite> Ask(int page);
    int ReplySize() const;
    void Repeat();
    QByteArray buffer_;
    int current_ = -1;
    bool silent_ = false;
    bool badCheckSent_ = false;
    bool garbageSent_ = false;
    QTimer* repeat_ = nullptr;
    TSimTransport* transport_ = nullptr;
};
