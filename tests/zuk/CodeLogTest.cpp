// Access codes never reach the protocol log in clear: the logged text of a
// login or a code write masks the code, on the serial line and in network
// frames; other requests are logged whole.

#include "app/engine/SessionEngine.h"
#include "protocol/Bytes.h"
#include "protocol/Frame.h"
#include "protocol/Request.h"

#include <gtest/gtest.h>

TEST(CodeLog, CodesAreMaskedInDirectAndNetworkFrames)
{
    const quint8 code[6] = {0x39, 0x30, 0xB1, 0x68, 0xDE, 0x3A};
    const quint8 plain[4] = {0xB1, 0x68, 0xDE, 0x3A};
    // A radio system and channel record (type 9 of 29 bytes) carries no code.
    const quint8 radio[29] = {0xB1, 0x68, 0xDE, 0x3A};
    NetRoute route;
    route.destination = 5;
    route.firstHop = 5;
    route.source = 4000;
    const struct
    {
        quint8 type;
        const quint8* data;
        int count;
        bool masked;
    } cases[] = {{37, plain, 4, true}, {54, code, 6, true}, {55, plain, 4, true}, {9, radio, 29, false}};
    for (const auto& c : cases) {
        TRequestQueue queue;
        queue.QueueWriteParam(c.data, c.count, c.type, 0);
        const QByteArray request = queue.Head();
        for (const QByteArray& frame : {BuildDirectFrame(request), BuildRequestNetFrame(request, route)}) {
            const QString text = TSessionEngine::LoggedFrameText(request, frame);
            EXPECT_EQ(text.contains("B1 68 DE 3A"), !c.masked) << int(c.type) << " " << text.toStdString();
            EXPECT_EQ(text.count("**"), c.masked ? c.count : 0) << int(c.type);
            // The frame's head and its CRC stay readable.
            EXPECT_TRUE(text.startsWith(HexLine(UBytes(frame), 2))) << text.toStdString();
            EXPECT_TRUE(text.endsWith(HexLine(UBytes(frame) + frame.size() - 2, 2))) << text.toStdString();
        }
    }
    TRequestQueue login;
    login.QueueLogin(987654321);
    const QByteArray request = login.Head();
    const QString text = TSessionEngine::LoggedFrameText(request, BuildDirectFrame(request));
    EXPECT_FALSE(text.contains("B1 68 DE 3A")) << text.toStdString();
    EXPECT_EQ(text.count("**"), 4);
}
