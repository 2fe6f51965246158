/*
 * Pins the byte offsets of the input records. The record classes are views: their setters write
 * straight into the array passed to the constructor, so the tests set fields through the view and
 * then read the raw bytes.
 */
#include "protocol/InputRecords.h"

#include <gtest/gtest.h>

#include <array>

TEST(InputRecords, FieldsLieAtTheirOffsets)
{
    std::array<quint8, InputRecord::Size> in{};
    const InputRecord r(in.data());
    r.SetTriggerTime(0x0102);
    r.SetRestoreTime(0x0304);
    r.SetScale(0.5f);   // 00 00 00 3F
    r.SetOffset(-2.0f);  // 00 00 00 C0
    r.SetKind(InputRecord::Counting);
    r.SetActive(true);
    r.SetKindOption(true);
    r.SetRange(1);
    r.SetPartition(3);
    r.SetZoneIndex(15);
    EXPECT_EQ(in[3], 0x02);
    EXPECT_EQ(in[5], 0x04);
    EXPECT_EQ(in[9], 0x3F);
    EXPECT_EQ(in[13], 0xC0);
    EXPECT_EQ(in[14], 0x1E);
    // The zone index takes the upper four bits and the partition the lower: 15 << 4 | 3 = 0xF3.
    // The short record packs 4 and 2 the same way, as 0x42.
    EXPECT_EQ(in[15], 0xF3);
    EXPECT_EQ(r.Scale(), 0.5f);
    EXPECT_EQ(r.Offset(), -2.0f);
    EXPECT_EQ(r.LowCode(), 0x0200);  // the measuring view of bytes 2-3

    std::array<quint8, ShortInputRecord::Size> s{};
    const ShortInputRecord v(s.data());
    v.SetFunction(17);
    v.SetThreshold(100);
    v.SetPartition(2);
    v.SetZoneIndex(4);
    v.SetActive(true);
    EXPECT_EQ(s[6], 17);
    EXPECT_EQ(s[11], 100);
    EXPECT_EQ(s[12], 0x42);
    EXPECT_EQ(s[13], 0x01);

    std::array<quint8, InputMeasureRecord::Size> m{};
    const InputMeasureRecord mr(m.data());
    mr.SetZeroCode(0x1234);
    EXPECT_EQ(m[0], 0x34);
    EXPECT_EQ(mr.LowText(), m.data() + 42);
    EXPECT_EQ(mr.HighText(), m.data() + 59);
    EXPECT_EQ(DescriptionRecord(m.data()).Name(), m.data() + 11);
}
