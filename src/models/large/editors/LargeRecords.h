#pragma once
// Records of the large-series panels that the channel, system settings and
// GPRS/SMS editors change in place, as views on the page's configuration
// image.  Multi-byte values are stored low byte first.

#include "protocol/Bytes.h"

// The channel record (parameter type 64), 6 bytes.
class ChannelSettingsRecord : public ByteView
{
public:
    static constexpr int Size = 6;
    static constexpr quint8 Type = 64;
    // Protocol codes of the GSM pages (bits 2-7 of byte 5).
    static constexpr quint8 TcpCode = 26, UdpCode = 37;
    using ByteView::ByteView;

    quint8 DayPeriod() const { return U8(0); }
    quint8 NightPeriod() const { return U8(1); }
    // channel: 0 telemetry, 1 alarm, 2 duplicate.
    quint8 Gateway(int channel) const { return U8(2 + channel); }
    bool AlarmOn() const { return Bits(5, 0, 1) != 0; }
    bool DuplicateOn() const { return Bits(5, 1, 1) != 0; }
    quint8 ProtocolCode() const { return Bits(5, 2, 6); }

    void SetDayPeriod(quint8 v) const { SetU8(0, v); }
    void SetNightPeriod(quint8 v) const { SetU8(1, v); }
    void SetGateway(int channel, quint8 v) const { SetU8(2 + channel, v); }
    void SetAlarmOn(bool v) const { SetBits(5, 0, 1, v ? 1 : 0); }
    void SetDuplicateOn(bool v) const { SetBits(5, 1, 1, v ? 1 : 0); }
    void SetProtocolCode(quint8 v) const { SetBits(5, 2, 6, v); }
};

// The system record (parameter type 63): 5 bytes on the 16-input pages, 6 on
// the 8-input pages (byte 5: extra option bits).
class LargeSystemRecord : public ByteView
{
public:
    static constexpr quint8 Type = 63;
    static constexpr int OptionByte = 4, ExtraOptionByte = 5;
    using ByteView::ByteView;

    quint16 Address() const { return U16(0); }
    quint8 RepeatPeriod() const { return U8(2); }
    quint8 RepeatCount() const { return U8(3); }
    bool Option(int byte, int bit) const { return Bits(byte, bit, 1) != 0; }

    void SetAddress(quint16 v) const { SetU16(0, v); }
    void SetRepeatPeriod(quint8 v) const { SetU8(2, v); }
    void SetRepeatCount(quint8 v) const { SetU8(3, v); }
    void SetOption(int byte, int bit, bool on) const { SetBits(byte, bit, 1, on ? 1 : 0); }
};

// The GSM records of the GSM pages.
namespace GsmRecords {
// SimSettings (type 89), one per SIM card: three NUL-terminated texts.
constexpr quint8 SimType = 89;
constexpr int SimSize = 68;
constexpr int ApnOffset = 0, ApnSize = 32;
constexpr int UserOffset = 32, UserSize = 18;
constexpr int PasswordOffset = 50, PasswordSize = 18;

// ServerAddress (type 90): index 0 main, 1 reserve.
constexpr quint8 ServerType = 90;
constexpr quint8 UpdateServerType = 99;  // the update server, same layout
constexpr int ServerSize = 22;
constexpr int AddressOffset = 0, AddressSize = 16;  // NUL only when shorter
constexpr int PortOffset = 16, PortSize = 6;

// SmsPhone: type 91 the SMS receivers of SIM card 1, type 92 those of SIM
// card 2; 12 characters padded with blanks, then NUL.
constexpr quint8 SmsPhoneType1 = 91, SmsPhoneType2 = 92;
constexpr int PhoneSize = 13, PhoneWidth = 12;

// SmsDeliverySettings (type 101): byte 0 the SMS telemetry period in hours;
// byte 1 bits 0-3 the delivery mode, bit 4 the daily limit, bit 5 relayed
// telemetry, bits 6-7 kept.
constexpr quint8 DeliveryType = 101;
constexpr int DeliverySize = 2;

// The network group number (type 97, one byte) and the group count (type 98,
// 16 bits holding the number of groups divided by 2).
constexpr quint8 GroupNumberType = 97;
constexpr quint8 GroupCountType = 98;
}  // namespace GsmRecords
