// The panel configuration image: where every record lies, how large the
// tables are, and what a fresh image holds.  The offsets are a file format.

#include "OlderSupport.h"
#include "protocol/Text.h"

namespace {
// One expected position: the record at Index in the table Type must start at byte Offset of the
// image. Input 15, for example, starts at 240, behind fifteen records of 16 bytes.
struct Place
{
    int Type;
    int Index;
    int Offset;
};
}  // namespace

TEST(PanelImage, RecordsLieAtTheirFixedOffsets)
{
    const TConfigLayout& l = PanelConfigLayout();
    EXPECT_EQ(l.ImageSize, 5579);
    // The offsets are literals, so a change to the layout cannot carry the expectation along with
    // it. Output functions are numbered six to an output: function 3 of output 2 has index 2 * 6 +
    // 3 = 15 and lies at 1152 + 14 * 15 = 1362.
    const Place places[] = {
        {OpInput, 0, 0},           {OpInput, 15, 240},         {OpUser, 0, 256},
        {OpUser, 63, 256 + 14 * 63}, {OpOutputFunction, 15, 1362},  // function 3 of output 2
        {OpOutputFunction, 29, 1152 + 14 * 29}, {OpOutputPartition, 4, 1576}, {OpChannels, 0, 1577},
        {OpSetType, 6, 1681},      {kOlderSetTypeFlags, 6, 1847}, {OpSetTypeName, 6, 2039},
        {OpQuickArm, 3, 1860},     {OpTimer, 3, 1876},          {OpDescriptions, 0, 1881},
        {OpKeypad, 3, 1930},       {OpUserName, 0, 2209},       {OpUserName, 63, 2209 + 17 * 63},
        {OpInputName, 0, 3297},    {OpInputName, 15, 3552},     {OpInputMeasure, 0, 3841},
        {OpInputMeasure, 15, 3841 + 76 * 15}, {OpGateway, 0, 5113}, {OpGateway, 3, 5152},
        {OpPartition, 2, 5175},    {OpPartitionName, 3, 5236},  {OpPartitionCount, 0, 5253},
        {OpUserPartitions, 63, 5380}, {OpEventSend, 0, 5382},   {OpGatewayUse, 5, 5398},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(testing::Message() << p.Type << "." << p.Index);
        const TRecordLayout* r = l.Find(quint8(p.Type));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Offset + p.Index * r->Size, p.Offset);
    }
    // Tables stay inside their stretch and never overlap.
    std::vector<std::pair<int, int>> spans;
    for (const TRecordLayout& r : l.Records)
        spans.push_back({r.Offset, r.End()});
    // Sorted by start, neighbouring tables stand side by side, so comparing an end with the next
    // start is enough to find an overlap.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first);
    EXPECT_LE(spans.back().second, 5399);  // the text fields and the last zeros follow
    EXPECT_EQ(l.Find(OpKeypad)->BytesOnWire(), 8);
}

TEST_F(OlderFixture, AFreshImageIsZeroExceptItsTwoDottedFields)
{
    TVarskQel* page = Make();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->ConfigBlock.size(), 5579u);
    for (int i = 0; i < 5579; ++i)
        EXPECT_EQ(page->ConfigBlock[size_t(i)], (i >= 5399 && i < 5499) ? '.' : 0) << i;
}

TEST(PanelImage, PaddedCopyAndDecimalText)
{
    quint8 slot[17];
    // The filler makes a pad byte or terminator that was not written show up in the comparison.
    std::memset(slot, 0x55, sizeof slot);
    EXPECT_EQ(StrLCopyPad(slot, reinterpret_cast<const quint8*>(""), 16), 16);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(slot), 17), QByteArray(16, ' ') + QByteArray(1, '\0'));
    StrLCopyPad(slot, reinterpret_cast<const quint8*>("ABCDEFGHIJKLMNOPQRST"), 16);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(slot), 17), QByteArray("ABCDEFGHIJKLMNOP") + QByteArray(1, '\0'));
    EXPECT_EQ(IntToAnsiString(0), "0");
    EXPECT_EQ(IntToAnsiString(-5), "-5");
    // Written as a subtraction because 2147483648 does not fit an int. This lowest value has no
    // positive counterpart, so a conversion that simply negates it would overflow.
    EXPECT_EQ(IntToAnsiString(-2147483647 - 1), "-2147483648");
}
