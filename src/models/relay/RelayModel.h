#pragma once
// The radio relay family: the relay/router (type code 46) and the
// transmitters (type codes 39, 41, 42).  Both keep a small configuration
// block of parameter records and the node's route and local-object tables;
// the models differ in their block, the records they read and write, their
// tree and their report, which this table describes.

#include "app/engine/DevicePage.h"
#include "pages/CommForm.h"

#include <QString>
#include <vector>

// Node kinds of the relay pages' trees.
enum RelayNodeKind : int {
    RelayKindObjects = 1,
    RelayKindRoutes = 2,
    RelayKindUser = 3,
    RelayKindSystem = 8,
    RelayKindRouting = 9,
    RelayKindList = 10,
    RelayKindInfo = 12,
    RelayKindStatistics = 13,
};

// Parameter types of the relay records.
enum RelayParam : quint8 {
    RelayParamUser = 5,
    RelayParamTransmitter = 9,
    RelayParamSerial = 17,
    RelayParamRangeStart = 18,
    RelayParamRangeWidth = 19,
    RelayParamSystemId = 26,
    RelayParamEventSend = 32,
    RelayParamCodeAndId = 54,
    RelayParamRemoteCode = 55,
    RelayParamRouting = 87,
    RelayParamSystem = 88,
};

struct TRelayTreeNode
{
    const char* Text;
    int Kind;
    int Image;
};

struct TRecordRef
{
    quint8 Type;
    int Index;
};

struct TRelayModel
{
    const char* ClassName;
    std::vector<int> Codes;
    // The block: its size and the records inside it.
    TConfigLayout Layout;
    // Records read after the serial number, the range and the identity texts.
    std::vector<TRecordRef> Reads;
    // The records of the system settings editor's single write.
    std::vector<TRecordRef> SettingsWrites;
    // The records of a whole write ahead of the tables and after them.
    std::vector<TRecordRef> WritesBefore;
    std::vector<TRecordRef> WritesAfter;
    std::vector<TRelayTreeNode> Nodes;
    // The range replies (18, 19) also go into the main identity record.
    bool RangeToMain = false;
    int Users = 0;
};

const TRelayModel& QopModel();
const TRelayModel& TransmitterModel();

// Limits of a configuration file's tables.
constexpr int kFileMaxRoutes = 10;
constexpr int kFileMaxObjects = 12;

// The fields of a route (12 bytes) and of a local object (4 bytes).
struct RouteView
{
    const quint8* b;
    int Address() const { return (b[0] | (b[1] << 8)) & 0xFFF; }
    int RelayAddress() const { return (b[2] | (b[3] << 8)) & 0xFFF; }
    bool Rs485() const { return ((b[3] >> 4) & 7) != 0; }
    int Priority() const { return b[4] & 0xF; }
    quint32 Frequency() const { return quint32(b[6]) | quint32(b[7]) << 8 | quint32(b[8]) << 16 | quint32(b[9]) << 24; }
    int Power() const { return b[10]; }
};

struct ObjectView
{
    const quint8* b;
    int Address() const { return (b[0] | (b[1] << 8)) & 0xFFF; }
    bool Telemetry() const { return (b[1] & 0x10) != 0; }
    bool Tracing() const { return (b[1] & 0x20) != 0; }
    int Timeout() const { return b[2]; }
    bool Rs485() const { return (b[3] & 0x80) != 0; }
    int Threshold() const { return (b[3] & 0x7F) - 40; }
};
