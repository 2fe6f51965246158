#pragma once
// The session engine on the receiver link ("IP"): its TCP channel goes to the
// simulated receiver on loopback, with one simulated object behind it.

#include "app/engine/SessionEngine.h"
#include "app/engine/Settings.h"
#include "link/ControlUnit.h"
#include "protocol/Frame.h"
#include "sim/ReceiverSimulator.h"
#include "support/ScriptedUi.h"
#include "support/Wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// The port-15 requests an object received (D0 + the request), in order, from
// the receiver's frame `from` on.
inline QList<QByteArray> ConfigRequests(const TReceiverSimulator& receiver, qsizetype from = 0)
{
    QList<QByteArray> out;
    for (qsizetype i = from; i < receiver.Frames.size(); ++i) {
        const QByteArray& f = receiver.Frames[i];
        const NetFrameHeader h = NetFrameHeader::Decode(reinterpret_cast<const quint8*>(f.constData()));
        if (h.port == PortConfig && h.length > 2)
            out << QByteArray(1, char(0xD0)) + f.mid(NetFrameHeader::Size + 2, h.length - 2);
    }
    return out;
}

// What the objects received from the receiver's frame `from` on, in order:
// "C<command>" for a control packet, "<command>.<type>" for a configuration
// request.
inline QStringList WireTokens(const TReceiverSimulator& receiver, qsizetype from = 0)
{
    QStringList out;
    for (qsizetype i = from; i < receiver.Frames.size(); ++i) {
        const QByteArray& f = receiver.Frames[i];
        const NetFrameHeader h = NetFrameHeader::Decode(reinterpret_cast<const quint8*>(f.constData()));
        const QByteArray payload = f.mid(NetFrameHeader::Size + 2, h.length - 2);
        if (h.port == PortControl && payload.size() > 3)
            out << "C" + QString::number(quint8(payload[3]));
        else if (h.port == PortConfig && payload.size() > 2)
            out << QString::number(quint8(payload[1])) + "." + QString::number(quint8(payload[2]));
    }
    return out;
}

struct ReceiverFixture : ::testing::Test
{
    static constexpr int kObject = 5;
    static constexpr quint32 kAccess = 777;
    static constexpr quint32 kRemote = 4242;
    static constexpr int kConfigurator = 3001;

    QTemporaryDir dir;
    TReceiverSimulator receiver;
    TSessionEngine engine;
    TScriptedUi ui;
    QStringList log;
    TSimObject* object = nullptr;

    explicit ReceiverFixture(quint16 typeCode = 65)
    {
        UseSettingsFile(dir.path() + "/settings.ini");
        engine.SetUi(&ui);
        engine.Timer2.stop();
        engine.LogShown = true;
        QObject::connect(&engine, &TSessionEngine::logLine, [this](const QString& l) { log << l; });
        if (!receiver.Listen())
            ADD_FAILURE() << "cannot listen on loopback";
        object = &receiver.AddObject(kObject, typeCode, kAccess, kRemote);
        engine.ReceiverPort = receiver.Port();
        engine.RemoteInfo.LinkKind = LinkIp;
        engine.RemoteInfo.ObjectNumber = kObject;
        engine.RemoteInfo.AccessCode = kAccess;
        engine.RemoteInfo.RemoteAccessCode = kRemote;
        engine.RemoteInfo.ConfiguratorAddress = kConfigurator;
        engine.SelectPort("IP");
        engine.ResponseTimeout = 10000;
    }
    ~ReceiverFixture() override
    {
        engine.ActionStopExecute();
        UseSettingsFile(QString());
    }
    bool WaitIdle(int ms = 10000)
    {
        Spin(5);
        return WaitUntil([&] { return engine.IdleFlag() == 1; }, ms);
    }
    bool LogHas(const QString& text) const
    {
        for (const QString& l : log)
            if (l.contains(text))
                return true;
        return false;
    }
    // The port-15 requests the object received (D0 + the request), in order.
    QList<QByteArray> Requests() const { return ConfigRequests(receiver); }
};
