#pragma once
// Records of the small radio panels and the compact panels: the 10-byte
// input, the 6-byte key of a user and the 29-byte radio channel block.  Every
// page that lays these out binds the same views and the same editors at its
// own offsets.

#include "protocol/Bytes.h"

// One input: bytes 0-3 belong to the device and are written back as read.
class CompactInputRecord : public ByteView
{
public:
    static constexpr int Size = 10;
    static constexpr int FunctionByte = 9;
    using ByteView::ByteView;
    quint8 EntryDelay() const { return U8(4); }
    quint8 ExitDelay() const { return U8(5); }
    quint8 TriggerTime() const { return U8(6); }  // 50 ms units
    quint8 RestoreTime() const { return U8(7); }
    quint8 Threshold() const { return U8(8); }    // % of nominal
    quint8 Function() const { return Bits(FunctionByte, 0, 6); }
    bool Enabled() const { return Bits(FunctionByte, 6, 1) != 0; }
    void SetEntryDelay(quint8 v) const { SetU8(4, v); }
    void SetExitDelay(quint8 v) const { SetU8(5, v); }
    void SetTriggerTime(quint8 v) const { SetU8(6, v); }
    void SetRestoreTime(quint8 v) const { SetU8(7, v); }
    void SetThreshold(quint8 v) const { SetU8(8, v); }
    void SetFunction(quint8 v) const { SetBits(FunctionByte, 0, 6, v); }
    void SetEnabled(bool v) const { SetBits(FunctionByte, 6, 1, v ? 1 : 0); }
};

// A user's electronic key or code, byte 0 least significant; all zero: no key.
class KeyRecord : public ByteView
{
public:
    static constexpr int Size = 6;
    using ByteView::ByteView;
    quint8 Byte(int i) const { return U8(i); }
    void SetByte(int i, quint8 v) const { SetU8(i, v); }
    bool HasKey() const
    {
        for (int i = 0; i < Size; ++i)
            if (U8(i) != 0)
                return true;
        return false;
    }
    // "06-05-04-03-02-01": most significant byte first.
    QString Text(const QString& separator) const
    {
        QString out;
        for (int i = Size - 1; i >= 0; --i) {
            out += QStringLiteral("%1").arg(uint(U8(i)), 2, 16, QLatin1Char('0')).toUpper();
            if (i > 0)
                out += separator;
        }
        return out;
    }
};

// The radio transmitter's three channels: telemetry (0, always on), alarm (1)
// and duplicate (2), the device's own address, the telemetry periods and the
// flag byte (bit 0 alarm channel on, bit 1 duplicate channel on, bits 2-5
// system options, bits 6-7 kept as read).
class RadioChannelBlock : public ByteView
{
public:
    static constexpr int Size = 29;
    static constexpr int Channels = 3;
    static constexpr int FlagsByte = 28;
    using ByteView::ByteView;
    static int FrequencyOffset(int channel) { return 8 * channel; }
    qint32 Frequency(int channel) const { return qint32(U32(FrequencyOffset(channel))); }
    quint16 Receiver(int channel) const { return U16(8 * channel + 4); }
    quint16 Repeater(int channel) const { return U16(8 * channel + 6); }
    quint16 OwnAddress() const { return U16(24); }
    quint8 DayPeriod() const { return U8(26); }
    quint8 NightPeriod() const { return U8(27); }
    quint8 Flags() const { return U8(FlagsByte); }
    bool Flag(int bit) const { return Bits(FlagsByte, bit, 1) != 0; }
    // The telemetry channel is always on; channel 1 is flag bit 0, 2 bit 1.
    bool ChannelOn(int channel) const { return channel == 0 || Flag(channel - 1); }
    void SetFrequency(int channel, qint32 v) const { SetU32(FrequencyOffset(channel), quint32(v)); }
    void SetReceiver(int channel, quint16 v) const { SetU16(8 * channel + 4, v); }
    void SetRepeater(int channel, quint16 v) const { SetU16(8 * channel + 6, v); }
    void SetOwnAddress(quint16 v) const { SetU16(24, v); }
    void SetDayPeriod(quint8 v) const { SetU8(26, v); }
    void SetNightPeriod(quint8 v) const { SetU8(27, v); }
    void SetFlag(int bit, bool v) const { SetBits(FlagsByte, bit, 1, v ? 1 : 0); }
    void SetChannelOn(int channel, bool v) const
    {
        if (channel > 0)
            SetFlag(channel - 1, v);
    }
};

// The event repeat settings as the small radio panel keeps them (3 bytes;
// written as 4 with the byte behind them).
class CompactEventSettings : public ByteView
{
public:
    static constexpr int Size = 3;
    static constexpr int WireSize = 4;
    using ByteView::ByteView;
    quint8 RepeatPeriod() const { return U8(0); }  // seconds
    quint8 Repeats() const { return U8(1); }
    bool RestoreIsEvent() const { return Bits(2, 0, 1) != 0; }
    bool RestoreAlarmButton() const { return Bits(2, 1, 1) != 0; }
    void SetRepeatPeriod(quint8 v) const { SetU8(0, v); }
    void SetRepeats(quint8 v) const { SetU8(1, v); }
    void SetRestoreIsEvent(bool v) const { SetBits(2, 0, 1, v ? 1 : 0); }
    void SetRestoreAlarmButton(bool v) const { SetBits(2, 1, 1, v ? 1 : 0); }
};
