#pragma once
// Input records inside configuration images: the 16-byte input of the older
// panels with its 76-byte measuring block, the 14-byte input of the large
// series, and the 28-byte text descriptions.

#include "protocol/Bytes.h"

#include <bit>

// One input of the older family.  Bytes 14 and 15 are common to all kinds;
// bytes 0 to 13 are read by the kind.
class InputRecord : public ByteView
{
public:
    static constexpr int Size = 16;
    enum InputKind : int { Guard = 0, Measuring = 1, Counting = 2, Key = 3 };
    static constexpr int KindByte = 14, PartitionByte = 15;
    using ByteView::ByteView;

    quint8 Kind() const { return Bits(KindByte, 0, 2); }
    bool Active() const { return Bits(KindByte, 2, 1) != 0; }
    // Guard: active fire zone; measuring: voltage; counting: falling edge.
    bool KindOption() const { return Bits(KindByte, 3, 1) != 0; }
    // Measuring: the chosen range or sensor kind.
    quint8 Range() const { return Bits(KindByte, 4, 1); }
    quint8 Partition() const { return Bits(PartitionByte, 0, 4); }
    quint8 ZoneIndex() const { return Bits(PartitionByte, 4, 4); }  // zone number - 1
    void SetKind(quint8 v) const { SetBits(KindByte, 0, 2, v); }
    void SetActive(bool v) const { SetBits(KindByte, 2, 1, v ? 1 : 0); }
    void SetKindOption(bool v) const { SetBits(KindByte, 3, 1, v ? 1 : 0); }
    void SetRange(quint8 v) const { SetBits(KindByte, 4, 1, v); }
    void SetPartition(quint8 v) const { SetBits(PartitionByte, 0, 4, v); }
    void SetZoneIndex(quint8 v) const { SetBits(PartitionByte, 4, 4, v); }

    // Guard inputs.
    quint8 Function() const { return U8(0); }
    quint8 EntryDelay() const { return U8(1); }
    quint8 ExitDelay() const { return U8(2); }
    quint16 TriggerTime() const { return U16(3); }  // 50 ms units
    quint16 RestoreTime() const { return U16(5); }
    quint8 Threshold() const { return U8(7); }
    void SetFunction(quint8 v) const { SetU8(0, v); }
    void SetEntryDelay(quint8 v) const { SetU8(1, v); }
    void SetExitDelay(quint8 v) const { SetU8(2, v); }
    void SetTriggerTime(quint16 v) const { SetU16(3, v); }
    void SetRestoreTime(quint16 v) const { SetU16(5, v); }
    void SetThreshold(quint8 v) const { SetU8(7, v); }

    // Measuring inputs: thresholds as device codes, scale and offset.
    quint16 LowCode() const { return U16(2); }
    quint16 HighCode() const { return U16(4); }
    float Scale() const { return std::bit_cast<float>(U32(6)); }
    float Offset() const { return std::bit_cast<float>(U32(10)); }
    void SetLowCode(quint16 v) const { SetU16(2, v); }
    void SetHighCode(quint16 v) const { SetU16(4, v); }
    void SetScale(float v) const { SetU32(6, std::bit_cast<quint32>(v)); }
    void SetOffset(float v) const { SetU32(10, std::bit_cast<quint32>(v)); }

    // Counting inputs: averaging time in seconds.
    quint16 AverageTime() const { return U16(0); }
    void SetAverageTime(quint16 v) const { SetU16(0, v); }
};

// The measuring block of one input, kept beside its InputRecord.
class InputMeasureRecord : public ByteView
{
public:
    static constexpr int Size = 76;
    static constexpr int LowTextOffset = 42, HighTextOffset = 59;
    static constexpr int TextWidth = 16;  // blank-padded, then NUL
    using ByteView::ByteView;
    quint16 ZeroCode() const { return U16(0); }
    void SetZeroCode(quint16 v) const { SetU16(0, v); }
    quint8* LowText() const { return Data() + LowTextOffset; }
    quint8* HighText() const { return Data() + HighTextOffset; }
};

// One input of the large series.  Bytes 0-5 belong to the device.
class ShortInputRecord : public ByteView
{
public:
    static constexpr int Size = 14;
    static constexpr int PartitionByte = 12, ActiveByte = 13;
    using ByteView::ByteView;
    quint8 Function() const { return U8(6); }
    quint8 EntryDelay() const { return U8(7); }
    quint8 ExitDelay() const { return U8(8); }
    quint8 TriggerTime() const { return U8(9); }  // 50 ms units
    quint8 RestoreTime() const { return U8(10); }
    quint8 Threshold() const { return U8(11); }
    quint8 Partition() const { return Bits(PartitionByte, 0, 4); }
    quint8 ZoneIndex() const { return Bits(PartitionByte, 4, 4); }  // zone number - 1
    bool Active() const { return Bits(ActiveByte, 0, 1) != 0; }
    void SetFunction(quint8 v) const { SetU8(6, v); }
    void SetEntryDelay(quint8 v) const { SetU8(7, v); }
    void SetExitDelay(quint8 v) const { SetU8(8, v); }
    void SetTriggerTime(quint8 v) const { SetU8(9, v); }
    void SetRestoreTime(quint8 v) const { SetU8(10, v); }
    void SetThreshold(quint8 v) const { SetU8(11, v); }
    void SetPartition(quint8 v) const { SetBits(PartitionByte, 0, 4, v); }
    void SetZoneIndex(quint8 v) const { SetBits(PartitionByte, 4, 4, v); }
    void SetActive(bool v) const { SetBits(ActiveByte, 0, 1, v ? 1 : 0); }
};

// The device's telephone number and object name.
class DescriptionRecord : public ByteView
{
public:
    static constexpr int Size = 28;
    static constexpr int PhoneOffset = 0, PhoneWidth = 10;
    static constexpr int NameOffset = 11, NameWidth = 16;
    using ByteView::ByteView;
    quint8* Phone() const { return Data() + PhoneOffset; }
    quint8* Name() const { return Data() + NameOffset; }
};
