// The configuration images of the four large-series pages, offset by offset.

#include "LargeSupport.h"

#include <gtest/gtest.h>

namespace {
// One row gives a record type's size, count and offset on each of the four pages, and the column
// number is also the index into Models and into the image sizes, so all of them must keep the same
// order. The first test compares the layouts with these rows in both directions, the next two
// compare pages with each other and image sizes with wire sizes, and the last one holds the
// simulated devices against the same layouts.
struct Row
{
    int type;  // kSetTypeFlagsTable for the arming types' flag bytes
    int size[4];
    int count[4];
    // Zero can't mark an absent record, since record 60 really starts at offset 0.
    int offset[4];  // -1: the page has no such record
};

// Columns: TVarskVyr_GSM, TVarskVyr, TVarskJux_GSM, TVarskJux.
const Row kRows[] = {
    {60, {14, 14, 14, 14}, {16, 16, 8, 16}, {0, 0, 0, 0}},
    {5, {14, 14, 14, 14}, {64, 64, 64, 64}, {224, 224, 112, 224}},
    {62, {7, 7, 7, 7}, {36, 36, 36, 36}, {1120, 1120, 1008, 1120}},
    {29, {1, 1, 1, 1}, {6, 6, 6, 6}, {1372, 1372, 1260, 1372}},
    {63, {5, 5, 6, 6}, {1, 1, 1, 1}, {1378, 1378, 1266, 1378}},
    {64, {6, 6, 6, 6}, {1, 1, 1, 1}, {1383, 1383, 1272, 1384}},
    {12, {16, 16, 8, 16}, {16, 16, 16, 16}, {1389, 1389, 1278, 1390}},
    {kSetTypeFlagsTable, {1, 1, 1, 1}, {16, 16, 16, 16}, {1645, 1645, 1406, 1646}},
    {15, {1, 1, 1, 1}, {4, 4, 4, 4}, {1661, 1661, 1422, 1662}},
    {14, {5, 5, 5, 5}, {4, 4, 4, 4}, {1665, 1665, 1426, 1666}},
    {16, {28, 28, 28, 28}, {1, 1, 1, 1}, {1685, 1685, 1446, 1686}},
    {11, {7, 7, 7, 7}, {4, 4, 4, 4}, {1713, 1713, 1474, 1714}},
    {13, {17, 17, 17, 17}, {16, 16, 16, 16}, {1741, 1741, 1502, 1742}},
    {6, {17, 17, 17, 17}, {64, 64, 64, 64}, {2013, 2013, 1774, 2014}},
    {2, {17, 17, 17, 17}, {16, 16, 8, 16}, {3101, 3101, 2862, 3102}},
    {3, {76, 76, 76, 76}, {16, 16, 8, 16}, {3373, 3373, 2998, 3374}},
    {10, {13, 13, 13, 13}, {2, 4, 2, 4}, {4645, 4645, 3662, 4646}},
    {27, {5, 5, 5, 5}, {4, 4, 4, 4}, {4671, 4697, 3688, 4698}},
    {30, {17, 17, 17, 17}, {4, 4, 4, 4}, {4691, 4717, 3708, 4718}},
    {28, {1, 1, 1, 1}, {1, 1, 1, 1}, {4759, 4785, 3776, 4786}},
    {31, {2, 2, 2, 2}, {64, 64, 64, 64}, {4760, 4786, 3777, 4787}},
    {32, {4, 4, 4, 4}, {1, 1, 1, 1}, {4888, 4914, 3905, 4915}},
    {33, {1, 1, 1, 1}, {186, 186, 186, 186}, {4899, 4925, 3916, 4926}},
    {89, {68, 0, 68, 0}, {2, 0, 2, 0}, {5085, -1, 4102, -1}},
    {90, {22, 0, 22, 0}, {2, 0, 2, 0}, {5221, -1, 4238, -1}},
    {91, {13, 0, 13, 0}, {2, 0, 2, 0}, {5265, -1, 4282, -1}},
    {92, {13, 0, 13, 0}, {2, 0, 2, 0}, {5291, -1, 4308, -1}},
    {97, {1, 0, 1, 0}, {1, 0, 1, 0}, {5317, -1, 4334, -1}},
    {98, {2, 0, 2, 0}, {1, 0, 1, 0}, {5318, -1, 4335, -1}},
    {101, {2, 0, 2, 0}, {1, 0, 1, 0}, {5320, -1, 4337, -1}},
};

const TLargeSeriesModel* Models[4] = {&VyrGsmModel(), &VyrModel(), &JuxGsmModel(), &JuxModel()};
}  // namespace

// Offsets are spelled out because they can't all be summed from the rows. Most records follow
// directly, as record 5 does at 16 * 14 = 224, but on each page 56 bytes lie unlisted before
// record 10 and 7 before record 33: on TVarskVyr_GSM record 32 ends at 4892 and record 33 starts
// at 4899.
TEST(LargeLayout, EveryRecordLiesWhereTheDeviceAndTheFilesExpectIt)
{
    const int sizes[4] = {5322, 5111, 4339, 5112};
    for (int page = 0; page < 4; ++page) {
        const TConfigLayout& layout = Models[page]->Layout;
        SCOPED_TRACE(Models[page]->ClassName);
        EXPECT_EQ(layout.ImageSize, sizes[page]);
        int present = 0;
        for (const Row& row : kRows) {
            SCOPED_TRACE(row.type);
            const TRecordLayout* r = layout.Find(quint8(row.type));
            // The offset alone decides absence; the zero size and count in such a column are not
            // compared.
            if (row.offset[page] < 0) {
                EXPECT_EQ(r, nullptr);
                continue;
            }
            ++present;
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->Offset, row.offset[page]);
            EXPECT_EQ(r->Size, row.size[page]);
            EXPECT_EQ(r->Count, row.count[page]);
            EXPECT_LE(r->End(), layout.ImageSize);
        }
        // Lookups by type can't reveal an extra record, so the totals must agree too: 30 on the
        // GSM pages, 23 on the others.
        EXPECT_EQ(int(layout.Records.size()), present);  // nothing beyond the table
    }
}

// Record 63 takes 6 bytes on TVarskJux against 5 on TVarskVyr. It starts at 1378 on both, so what
// lies before it is unmoved and what follows shifts by one, beginning with record 64 at 1384
// instead of 1383. The rest can match because TVarskJux keeps 16 input slots as well.
TEST(LargeLayout, EightInputRadioPageLiesOneByteFurtherFromTheChannels)
{
    const TConfigLayout& vyr = VyrModel().Layout;
    const TConfigLayout& jux = JuxModel().Layout;
    for (const TRecordLayout& r : vyr.Records) {
        const TRecordLayout* other = jux.Find(r.Type);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->Offset, r.Offset + (r.Offset >= 1383 ? 1 : 0)) << int(r.Type);
    }
    EXPECT_EQ(jux.ImageSize, vyr.ImageSize + 1);
}

// Image size and wire size are separate properties: record 11 keeps 7 bytes but travels as 8, and
// record 62 keeps 7 but travels as 14. The other types in the list have equal sizes and guard
// against a difference appearing.
TEST(LargeLayout, BytesOnTheWireDifferWhereTheDeviceTakesMore)
{
    struct Case
    {
        quint8 type;
        int wire;
    };
    for (const TLargeSeriesModel* m : Models)
        for (const Case c : {Case{11, 8}, Case{62, 14}, Case{2, 17}, Case{6, 17}, Case{13, 17}, Case{30, 17},
                             Case{5, 14}, Case{60, 14}, Case{14, 5}, Case{16, 28}}) {
            ASSERT_NE(m->Layout.Find(c.type), nullptr);
            EXPECT_EQ(m->Layout.Find(c.type)->BytesOnWire(), c.wire) << m->ClassName << " " << int(c.type);
        }
    // Record 97 exists only on the GSM pages, so it can't join the loop over all models; its
    // single image byte travels as two.
    EXPECT_EQ(VyrGsmModel().Layout.Find(97)->BytesOnWire(), 2);
    EXPECT_EQ(JuxGsmModel().Layout.Find(97)->BytesOnWire(), 2);
}

// The simulated device reads every record the page reads in the size the
// page's image keeps it (arming types: the inputs and the flags byte).
TEST(LargeLayout, SimulatedDevicesMatchThePages)
{
    for (const LargeCase& c : kLargeCases) {
        SCOPED_TRACE(c.Code);
        const TLargeSeriesModel& m = c.Gsm ? (c.Inputs == 16 ? VyrGsmModel() : JuxGsmModel())
                                           : (c.Inputs == 16 ? VyrModel() : JuxModel());
        const QList<TSimRecordKind> kinds = SimModelFor(quint16(c.Code));
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(kinds.isEmpty());
        for (const TSimRecordKind& k : kinds) {
            const TRecordLayout* r = m.Layout.Find(k.Type);
            ASSERT_NE(r, nullptr) << int(k.Type);
            // A device may hold fewer records than the image has slots for, but never more, or the
            // surplus would run into the next record.
            EXPECT_LE(k.Count, r->Count) << int(k.Type);
            if (k.Type == 12) {
                // The flags byte has its own table in the image, so this size can't be compared
                // with the slot. Code 57 reads 8 + 1 = 9 bytes from the device while its image
                // slot has 16, and a write is 17 bytes whatever the number of inputs.
                EXPECT_EQ(k.Size, c.Inputs + 1);
                EXPECT_EQ(k.BytesWritten(), 17);
            } else if (k.Type == 98) {
                EXPECT_EQ(k.Size, 2);
            } else {
                EXPECT_EQ(k.Size, r->Size) << int(k.Type);
                EXPECT_EQ(k.BytesWritten(), r->BytesOnWire()) << int(k.Type);
            }
        }
    }
    EXPECT_TRUE(SimModelFor(44).isEmpty());
}
