#pragma once
// The session engine on an in-memory serial link: what the engine writes is
// collected, replies are injected as the port would deliver them.

#include "app/engine/SessionEngine.h"
#include "link/FrameLink.h"
#include "link/IOUnit.h"
#include "protocol/Bytes.h"
#include "protocol/Crc16.h"
#include "protocol/Frame.h"
#include "support/ScriptedUi.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

inline QByteArray Hex(const char* text)
{
    return FromHexLine(QString::fromLatin1(text));
}

// A direct reply frame: 1B D0 L command type index data CRC.
inline QByteArray DirectReply(quint8 command, quint8 type, quint8 index, const QByteArray& data = {})
{
    QByteArray body;
    body.append(char(4 + data.size()));
    body.append(char(command));
    body.append(char(type));
    body.append(char(index));
    body.append(data);
    const quint16 crc = CRC16(body);
    return QByteArray(1, char(0x1B)) + QByteArray(1, char(0xD0)) + body + char(crc & 0xFF) + char(crc >> 8);
}

// A request as it goes on the serial line: frame and two zero bytes.
inline QByteArray OnWire(const QByteArray& request)
{
    return BuildDirectFrame(request) + QByteArray(2, '\0');
}

struct EngineFixture : ::testing::Test
{
    TSessionEngine engine;
    TScriptedUi ui;
    QByteArray written;
    QStringList log;

    EngineFixture()
    {
        engine.SetUi(&ui);
        engine.Timer2.stop();
        engine.IOUnit = new TIOUnit(&engine);
        engine.IOUnit->TestSink = [this](const QByteArray& b) { written.append(b); };
        engine.PortName = "COM1";
        engine.LogShown = true;
        QObject::connect(&engine, &TSessionEngine::logLine, [this](const QString& l) { log << l; });
        QObject::connect(&engine, &TSessionEngine::logAppend, [this](const QString& t) {
            if (!log.isEmpty())
                log.last() += t;
        });
    }

    // The page of that type code as the factory makes it for a device just
    // identified, with its defaults; it becomes the engine's page.
    TDevicePage* OpenModelPage(int code)
    {
        engine.SetPage(nullptr);
        engine.DeviceInfo.Clear();
        engine.DeviceInfo.SetTypeCode(quint16(code));
        engine.SetPage(engine.CreateModelPage(code));
        if (TDevicePage* page = engine.CurrentPage())
            page->InitDefaults();
        return engine.CurrentPage();
    }

    void Deliver(const QByteArray& bytes) { engine.IOUnit->InjectReceived(bytes); }
    QByteArray TakeWritten()
    {
        QByteArray w = written;
        written.clear();
        return w;
    }
    bool LogHas(const QString& text) const
    {
        for (const QString& l : log)
            if (l.contains(text))
                return true;
        return false;
    }
};
