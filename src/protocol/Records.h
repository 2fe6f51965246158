#pragma once
// Records of the device protocol and of configuration files, as fixed byte
// layouts (little-endian) with typed accessors.  A view works on a record in
// place inside a page's configuration image; the few records that the
// program holds on their own (identity, clock, file header) own their bytes.

#include "protocol/Bytes.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

// ---------------------------------------------------------------------------
// DeviceInfoRecord: the 77-byte identity and capability record.
class DeviceInfoRecord
{
public:
    static constexpr int Size = 77;
    static constexpr int SoftwareOffset = 26, SoftwareSize = 17;
    static constexpr int HardwareOffset = 43, HardwareSize = 16;
    static constexpr int NameOffset = 60, NameSize = 17;

    std::array<quint8, Size> Bytes{};

    void Clear() { Bytes.fill(0); }
    quint8* Data() { return Bytes.data(); }
    const quint8* Data() const { return Bytes.data(); }

    quint8 InputCount() const { return Bytes[0]; }
    quint8 OutputCount() const { return Bytes[1]; }
    quint8 SounderCount() const { return Bytes[2]; }
    quint8 RadioGatewayCount() const { return Bytes[3]; }
    quint8 Rs485GatewayCount() const { return Bytes[4]; }
    quint8 SystemIdHigh() const { return Bytes[5]; }
    quint8 PartitionCount() const { return Bytes[6]; }
    quint8 ModelByte() const { return Bytes[7]; }
    quint8 CapabilityBits() const { return Bytes[8]; }
    quint8 TimerCount() const { return Bytes[9]; }
    quint8 UserCount() const { return Bytes[10]; }
    quint8 FunctionsPerOutput() const { return Bytes[11]; }
    quint16 TypeCode() const { return GetLe16(&Bytes[12]); }
    quint32 RangeStart() const { return GetLe32(&Bytes[14]); }
    quint32 RangeWidth() const { return GetLe32(&Bytes[18]); }
    quint32 Serial() const { return GetLe32(&Bytes[22]); }
    quint8 SystemIdLow() const { return Bytes[59]; }
    quint16 SystemId() const { return quint16((SystemIdHigh() << 8) | SystemIdLow()); }
    QString SoftwareVersion() const;
    QString HardwareVersion() const;
    QString Name() const;

    void SetInputCount(quint8 v) { Bytes[0] = v; }
    void SetOutputCount(quint8 v) { Bytes[1] = v; }
    void SetSounderCount(quint8 v) { Bytes[2] = v; }
    void SetRadioGatewayCount(quint8 v) { Bytes[3] = v; }
    void SetRs485GatewayCount(quint8 v) { Bytes[4] = v; }
    void SetPartitionCount(quint8 v) { Bytes[6] = v; }
    void SetModelByte(quint8 v) { Bytes[7] = v; }
    void SetCapabilityBits(quint8 v) { Bytes[8] = v; }
    void SetTimerCount(quint8 v) { Bytes[9] = v; }
    void SetUserCount(quint8 v) { Bytes[10] = v; }
    void SetFunctionsPerOutput(quint8 v) { Bytes[11] = v; }
    void SetTypeCode(quint16 v) { PutLe16(&Bytes[12], v); }
    void SetRangeStart(quint32 v) { PutLe32(&Bytes[14], v); }
    void SetRangeWidth(quint32 v) { PutLe32(&Bytes[18], v); }
    void SetSerial(quint32 v) { PutLe32(&Bytes[22], v); }
    void SetSystemId(quint16 v)
    {
        Bytes[5] = quint8(v >> 8);
        Bytes[59] = quint8(v);
    }
    // Device texts: copied up to their first NUL or count bytes, cut so that
    // the text and a NUL fit the field.
    void SetSoftwareVersion(const quint8* text, int count);
    void SetHardwareVersion(const quint8* text, int count);
    void SetName(const quint8* text, int count);
    void SetName(const QString& name);

    // The name panel's text: trimmed name, a blank and the serial as
    // "<0000000000>" (the serial read as signed, as the device reports it).
    QString NamePanelText() const;
};

// ---------------------------------------------------------------------------
// DeviceTimeRecord: the device clock; its first 7 bytes are parameter type 25.
class DeviceTimeRecord
{
public:
    static constexpr int Size = 19;
    static constexpr int WireSize = 7;
    std::array<quint8, Size> Bytes{};

    quint8 Seconds() const { return Bytes[0]; }
    quint8 Minutes() const { return Bytes[1]; }
    quint8 Hours() const { return Bytes[2]; }
    quint8 Day() const { return Bytes[4]; }
    quint8 Month() const { return Bytes[5]; }
    int Year() const { return 2000 + Bytes[6]; }

    // The 7 wire bytes for a moment: seconds, minutes, hours, 0, day, month,
    // year - 2000 (modulo 256).
    static std::array<quint8, WireSize> Encode(const QDateTime& t);
    // The moment the record holds; empty when it is no valid date and time.
    std::optional<QDateTime> ToDateTime() const;
};

// ---------------------------------------------------------------------------
// CfgFileHeader: the 16 bytes at the start of every configuration file.
class CfgFileHeader
{
public:
    static constexpr int Size = 16;
    static constexpr const char* Signature = "VIRIRIRAV";
    std::array<quint8, Size> Bytes{};

    // All zero, the signature with its NUL, version 1.
    void InitCfgHeader();
    bool SignatureValid() const;  // compared as a NUL-terminated text
    quint8 Version() const { return Bytes[10]; }
    quint16 Seed() const { return GetLe16(&Bytes[12]); }
    quint16 TypeCode() const { return GetLe16(&Bytes[14]); }
    void SetVersion(quint8 v) { Bytes[10] = v; }
    void SetSeed(quint16 v) { PutLe16(&Bytes[12], v); }
    void SetTypeCode(quint16 v) { PutLe16(&Bytes[14], v); }
};

// ---------------------------------------------------------------------------
// Records inside configuration images.

// 16 characters padded with blanks, then NUL.
class NameSlot : public ByteView
{
public:
    static constexpr int Size = 17;
    static constexpr int Width = 16;
    using ByteView::ByteView;
    QString Raw() const;             // the 16 characters as stored (to the NUL)
    QString Text() const;            // trimmed of blanks
    void SetText(const QString& t) const;  // cut to 16, blank-padded, NUL
    // A plain NUL-terminated default name (not padded).
    void SetPlainText(const QString& t) const;
};

class PartitionRecord : public ByteView
{
public:
    static constexpr int Size = 5;
    using ByteView::ByteView;
    quint16 DisarmMask() const { return U16(0); }
    quint16 ArmMask() const { return U16(2); }
    quint8 OwnIndex() const { return Bits(4, 0, 4); }
    quint8 ArmingType() const { return Bits(4, 4, 2); }
    bool Common() const { return Bits(4, 6, 1) != 0; }
    void SetDisarmMask(quint16 v) const { SetU16(0, v); }
    void SetArmMask(quint16 v) const { SetU16(2, v); }
    void SetOwnIndex(quint8 v) const { SetBits(4, 0, 4, v); }
    void SetArmingType(quint8 v) const { SetBits(4, 4, 2, v); }
    void SetCommon(bool v) const { SetBits(4, 6, 1, v ? 1 : 0); }
};

class TimerRecord : public ByteView
{
public:
    static constexpr int Size = 5;
    static constexpr quint8 Daily = 33;   // day
    static constexpr quint8 Hourly = 25;  // hour
    using ByteView::ByteView;
    quint8 Action() const { return U8(0); }
    quint8 Day() const { return U8(1); }
    quint8 Hour() const { return U8(2); }
    quint8 Minute() const { return U8(3); }
    quint8 Flags() const { return U8(4); }
    bool Active() const { return Bits(4, 0, 1) != 0; }
    quint8 Partition() const { return Bits(4, 2, 4); }
    void SetAction(quint8 v) const { SetU8(0, v); }
    void SetDay(quint8 v) const { SetU8(1, v); }
    void SetHour(quint8 v) const { SetU8(2, v); }
    void SetMinute(quint8 v) const { SetU8(3, v); }
    void SetActive(bool v) const { SetBits(4, 0, 1, v ? 1 : 0); }
    void SetPartition(quint8 v) const { SetBits(4, 2, 4, v); }
};

class UserRecord : public ByteView
{
public:
    static constexpr int Size = 14;
    static constexpr int KeyOffset = 6, KeySize = 6;
    using ByteView::ByteView;
    quint8 CodeLevel() const { return U8(0); }
    quint8 KeyLevel() const { return U8(1); }
    quint32 KeypadCode() const { return U32(2); }
    quint64 KeyCode() const;  // the six key bytes, byte 6 least significant
    quint8 DeniedArmingTypes() const { return Bits(12, 0, 4); }
    quint8 KeyAction() const { return Bits(12, 4, 2); }
    quint8 KeyPartition() const { return Bits(13, 0, 4); }
    bool KeypadOnKeyInterface() const { return Bits(13, 4, 1) != 0; }
    void SetCodeLevel(quint8 v) const { SetU8(0, v); }
    void SetKeyLevel(quint8 v) const { SetU8(1, v); }
    void SetKeypadCode(quint32 v) const { SetU32(2, v); }
    void SetKeyCode(quint64 v) const;
    void SetDeniedArmingTypes(quint8 v) const { SetBits(12, 0, 4, v); }
    void SetKeyAction(quint8 v) const { SetBits(12, 4, 2, v); }
    void SetKeyPartition(quint8 v) const { SetBits(13, 0, 4, v); }
    void SetKeypadOnKeyInterface(bool v) const { SetBits(13, 4, 1, v ? 1 : 0); }
};

class GatewayRecord : public ByteView
{
public:
    static constexpr int Size = 13;
    using ByteView::ByteView;
    quint16 Sender() const { return U16(0) & 0x0FFF; }
    quint8 Kind() const { return quint8(U16(0) >> 12); }
    quint16 Relay() const { return U16(2) & 0x0FFF; }
    quint8 PhoneList() const { return quint8(U16(2) >> 12); }
    quint16 Receiver() const { return U16(4) & 0x0FFF; }
    quint16 Word(int i) const { return U16(2 * i); }  // the three words whole
    quint8 Power() const { return U8(6); }
    quint32 Frequency() const { return U32(7); }
    quint16 SubnetMask() const { return U16(11); }
    void SetSender(quint16 v) const { SetU16(0, quint16((U16(0) & 0xF000) | (v & 0x0FFF))); }
    void SetKind(quint8 v) const { SetU16(0, quint16((U16(0) & 0x0FFF) | ((v & 0xF) << 12))); }
    void SetRelay(quint16 v) const { SetU16(2, quint16((U16(2) & 0xF000) | (v & 0x0FFF))); }
    void SetPhoneList(quint8 v) const { SetU16(2, quint16((U16(2) & 0x0FFF) | ((v & 0xF) << 12))); }
    void SetReceiver(quint16 v) const { SetU16(4, quint16((U16(4) & 0xF000) | (v & 0x0FFF))); }
    void SetWord(int i, quint16 v) const { SetU16(2 * i, v); }
    void SetPower(quint8 v) const { SetU8(6, v); }
    void SetFrequency(quint32 v) const { SetU32(7, v); }
    void SetSubnetMask(quint16 v) const { SetU16(11, v); }
};

class OutputFunctionRecord : public ByteView
{
public:
    static constexpr int Size = 14;
    using ByteView::ByteView;
    quint8 Type() const { return U8(0); }
    quint16 WorkTime() const { return U16(1); }
    quint16 TimeOn() const { return U16(3); }
    quint16 Period() const { return U16(5); }
    bool Enabled() const { return Bits(13, 0, 1) != 0; }
    bool Inverse() const { return Bits(13, 1, 1) != 0; }
    void SetType(quint8 v) const { SetU8(0, v); }
    void SetWorkTime(quint16 v) const { SetU16(1, v); }
    void SetTimeOn(quint16 v) const { SetU16(3, v); }
    void SetPeriod(quint16 v) const { SetU16(5, v); }
    void SetEnabled(bool v) const { SetBits(13, 0, 1, v ? 1 : 0); }
    void SetInverse(bool v) const { SetBits(13, 1, 1, v ? 1 : 0); }
};

class PackedOutputFunctionRecord : public ByteView
{
public:
    static constexpr int Size = 7;
    using ByteView::ByteView;
    quint16 WorkTime() const { return U16(0); }
    quint16 TimeOn() const { return U16(2); }
    quint16 Period() const { return U16(4); }
    quint8 Type() const { return Bits(6, 0, 6); }
    bool Enabled() const { return Bits(6, 6, 1) != 0; }
    bool Inverse() const { return Bits(6, 7, 1) != 0; }
    void SetWorkTime(quint16 v) const { SetU16(0, v); }
    void SetTimeOn(quint16 v) const { SetU16(2, v); }
    void SetPeriod(quint16 v) const { SetU16(4, v); }
    void SetType(quint8 v) const { SetBits(6, 0, 6, v); }
    void SetEnabled(bool v) const { SetBits(6, 6, 1, v ? 1 : 0); }
    void SetInverse(bool v) const { SetBits(6, 7, 1, v ? 1 : 0); }
};

class ExtDeviceRecord : public ByteView
{
public:
    static constexpr int Size = 7;
    using ByteView::ByteView;
    quint16 Address() const { return U16(0); }
    bool Active() const { return Bits(3, 1, 1) != 0; }
    quint8 Partition() const { return Bits(3, 2, 4); }
    void SetAddress(quint16 v) const { SetU16(0, v); }
    void SetActive(bool v) const { SetBits(3, 1, 1, v ? 1 : 0); }
    void SetPartition(quint8 v) const { SetBits(3, 2, 4, v); }
};

// ---------------------------------------------------------------------------
// The selected object of the connection setup.
enum LinkKind : int { LinkCom = 0, LinkUsb = 1, LinkIp = 2, LinkUdp = 3 };

struct TRemoteInfo
{
    qint32 ObjectNumber = 0;         // 0 = none; above 10000 with the high-numbers flag
    qint32 RetranslatorAddress = 0;  // first hop; 0 = the object is reached directly
    // The index in the profile editor's type list; a network profile's header
    // keeps the network's system identifier in this field (SystemId).
    qint32 DeviceType = 0;
    qint32 LinkKind = LinkCom;
    qint32 Port = 0;                 // COM port number (0 = automatic) or UDP port
    quint32 AccessCode = 0;
    quint32 RemoteAccessCode = 0;
    qint32 ConfiguratorAddress = 0;  // own network address in this profile (12 bits)
    QString Name;
    QString Description;

    qint32 SystemId() const { return DeviceType; }
    void SetSystemId(qint32 id) { DeviceType = id; }
};
