// The simulated large-series devices take writes in the sizes the pages send.

#include "LargeSupport.h"
#include "protocol/Frame.h"
#include "protocol/Request.h"

#include <gtest/gtest.h>

namespace {
// Sends one request to the device and returns the command byte of its reply.
int Send(TDeviceSimulator& device, const QByteArray& request)
{
    const QList<TSimWrite> writes = device.Receive(BuildDirectFrame(request));
    return writes.size() == 1 && writes[0].Bytes.size() > 3 ? ByteAt(writes[0].Bytes, 3) : -1;
}

QByteArray Write(int type, int index, const QByteArray& data)
{
    return *MakeRequest(CmdWriteParam, UBytes(data), int(data.size()), quint8(type), quint8(index));
}
}  // namespace

TEST(SimModels, WritesOfAnotherSizeThanTheReadsAreTakenWhereTheDeviceExpectsThem)
{
    TDeviceSimulator device;
    device.SetModel(SimModelFor(69));
    ASSERT_EQ(Send(device, MakeLoginRequest(device.AccessCode)), CmdLogin);

    // An output function comes with the next one; the device keeps its own.
    EXPECT_EQ(Send(device, Write(62, 4, QByteArray::fromHex("0102030405060708090A0B0C0D0E"))), CmdWriteParam);
    EXPECT_EQ(device.Record(62, 4), QByteArray::fromHex("01020304050607"));
    EXPECT_EQ(device.Record(62, 5), QByteArray(7, '\0'));
    EXPECT_EQ(Send(device, Write(62, 4, QByteArray(7, '\x01'))), 0x80 | CmdWriteParam);

    // Eight inputs: the zone bytes and the flags at position 16 of 17.
    const QByteArray setType = QByteArray::fromHex("0102030405060700000000000000000003");
    EXPECT_EQ(Send(device, Write(12, 15, setType)), CmdWriteParam);
    EXPECT_EQ(device.Record(12, 15), QByteArray::fromHex("010203040506070003"));
    EXPECT_EQ(Send(device, Write(12, 15, setType.left(9))), 0x80 | CmdWriteParam);

    // The group number with the byte behind it; a keypad with one byte more.
    EXPECT_EQ(Send(device, Write(97, 0, QByteArray::fromHex("0705"))), CmdWriteParam);
    EXPECT_EQ(device.Record(97, 0), QByteArray::fromHex("07"));
    EXPECT_EQ(Send(device, Write(11, 3, QByteArray::fromHex("0102030405060708"))), CmdWriteParam);
    EXPECT_EQ(device.Record(11, 3), QByteArray::fromHex("01020304050607"));
}

TEST(SimModels, KindsThatCannotBeWrittenAreLeftOut)
{
    TDeviceSimulator device;
    device.SetModel({{12, 9, 16, 17, {0, 1, 2, 3, 4, 5, 6, 7, 17}},  // picks past the written bytes
                     {13, 17, 16, 200},                                // more than a request carries
                     {14, 5, 4, 3},                                    // fewer bytes than the record
                     {15, 1, 4}});
    EXPECT_TRUE(device.Record(12, 0).isEmpty());
    EXPECT_TRUE(device.Record(13, 0).isEmpty());
    EXPECT_TRUE(device.Record(14, 0).isEmpty());
    EXPECT_EQ(device.Record(15, 3).size(), 1);
}

TEST(SimModels, CompactPanelsStartWithTheEventSettingsOfANewDevice)
{
    // Repeat period 15 s and one repeat, the rest of the record untouched;
    // panels of other families keep their zeros.
    for (quint16 code : {32, 34, 49, 58, 61, 63, 65, 67, 68, 73}) {
        SCOPED_TRACE(code);
        TDeviceSimulator device;
        device.TypeCode = code;
        device.SetModel(SimModelFor(code));
        SetSimDeviceSettings(device);
        const QByteArray events = device.Record(32, 0);
        ASSERT_GE(events.size(), 3);
        EXPECT_EQ(events.left(2), QByteArray::fromHex("0f01"));
        EXPECT_EQ(events.mid(2), QByteArray(events.size() - 2, '\0'));
    }
    TDeviceSimulator older;
    older.TypeCode = 7;
    older.SetModel(SimModelFor(7));
    const QByteArray before = older.Record(32, 0);
    SetSimDeviceSettings(older);
    EXPECT_EQ(older.Record(32, 0), before);
}
