#pragma once
// A radio relay node behind the simulated device: the relay/router (type
// code 46) or a transmitter (39, 41, 42).  It answers the remote-node
// requests (channel D1) of the route table, the local-object table and the
// statistics, with data replies and status replies, and honours the device's
// Silent, Busy and CrcError faults (status codes 8 and 9).
//
// Route table: main routes in order, each with up to three alternatives
// (priority 1-3) toward its receiver.  A first read (operation 0) starts at
// the first main route; a next read with address 0 gives the next main route
// (reply address 0); on the relay/router a next read with qualifier 0xF and
// address A gives A's next alternative (reply address A), and a status reply
// naming A when they have run out.  The end of a table is status code
// EndCode.  A write (operation 2) adds or replaces the route of its priority
// toward the receiver of its address word; a delete (operation 3) with
// address 0 empties the table, otherwise removes the route of that receiver
// and priority (a main route takes its receiver's alternatives along).
// Local objects work alike, keyed by address.  A write or delete given
// answers (AnswerChange) gets those status codes instead, one per repeat of
// the request, and is made only when the code answered is 0.
//
// Statistics (group 1): operation 0 answers the 10-byte block of a local
// object; operation 1 the record of one remote object, or with address 0 the
// first part of the whole list (reply address 0, byte 3 the count of records
// in the part, StatisticsPart at most); operation 3 the next part.  The end
// is status code EndCode; an empty list answers a part of no records.

#include "sim/DeviceSimulator.h"

#include <QByteArray>
#include <QList>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class TSimRelayNode
{
public:
    // Installs itself as the device's remote-node handler.
    explicit TSimRelayNode(TDeviceSimulator& device);
    ~TSimRelayNode();

    // Main routes (12 bytes each) in table order; alternatives by receiver.
    std::vector<QByteArray> MainRoutes;
    std::map<int, std::vector<QByteArray>> Alternatives;
    // Local objects (4 bytes each) by address.
    std::map<int, QByteArray> Objects;
    // Statistics: remote objects (6 bytes each) and local objects (10 bytes)
    // by address.
    std::map<int, QByteArray> RemoteStatistics;
    std::map<int, QByteArray> LocalStatistics;
    int StatisticsPart = 4;
    quint8 EndCode = 4;
    // The remote-node requests received, from the channel byte on.
    QList<QByteArray> Requests;

    // The tables and changes of AnswerChange.
    enum Table { RouteTable = 0, ObjectTable = 2 };
    enum Change { Write = 2, Delete = 3 };
    // The write (add or replace) or delete of the entry at the address (a
    // route's receiver, any priority; an object's address; 0 in a delete:
    // the whole table) is answered with these status codes in turn, one per
    // repeat of the request, the last for good: 8 and 9 ask for it again,
    // 0 makes the change, any other code refuses it.
    void AnswerChange(Table table, Change change, int address, const QList<quint8>& codes);

    // A route record: address, relay address, interface, priority,
    // frequency and power, with the fixed bits the configurator sends.
    static QByteArray Route(int address, int relay, int priority, quint32 frequency = 433000000, int power = 10,
                            bool rs485 = false);
    static QByteArray Object(int address, bool telemetry, bool tracing, int timeout, int threshold,
                             bool rs485 = false);
    static QByteArray RemoteRecord(int address, int level, int activity, int noise);
    // A few routes (alternatives included) and objects to look at.
    void FillDemo();

    QByteArray Handle(const QByteArray& frame, bool crcOk);

private:
    QByteArray RouteRequest(int operation, int address, int qualifier, const QByteArray& data);
    QByteArray ObjectRequest(int operation, int address, const QByteArray& data);
    QByteArray StatisticsRequest(int operation, int address);
    bool RelayRouter() const { return device_.TypeCode == 46; }

    TDeviceSimulator& device_;
    // The request being answered: control byte, request number, address word.
    quint8 control_ = 0;
    quint16 number_ = 0;
    quint16 word_ = 0;
    int mainCursor_ = -1;
    int altReceiver_ = -1;
    int altCursor_ = 0;
    int objectCursor_ = -1;
    int statisticsCursor_ = -1;
    std::map<std::tuple<int, int, int>, QList<quint8>> changeAnswers_;
};

// The configuration records of a relay model (empty for other codes).
QList<TSimRecordKind> SimRelayModel(quint16 typeCode);
// A node with the demo tables for a relay type code; null for other codes.
std::unique_ptr<TSimRelayNode> AttachSimRelayNode(TDeviceSimulator& device);
