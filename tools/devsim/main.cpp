// devsim: a simulated device on a pseudo-terminal.  Prints the slave path,
// then answers the configurator there until stopped (Ctrl+C).

#include "protocol/Bytes.h"
#include "sim/PtySimulator.h"
#include "sim/SimModels.h"
#include "sim/SimRelayNode.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTime>

#include <cstdio>

namespace {
void Print(const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void Refuse(const QString& text)
{
    std::fputs((QStringLiteral("devsim: ") + text + u'\n').toLocal8Bit().constData(), stderr);
    std::exit(2);
}

quint32 Number(const QString& text, const char* what, quint64 max)
{
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 0);
    if (!ok || v > max)
        Refuse(QStringLiteral("bad %1: %2").arg(QLatin1String(what), text));
    return quint32(v);
}
}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated device on a pseudo-terminal: prints the port path to open, then answers there until stopped."));
    parser.addHelpOption();
    const QCommandLineOption typeOpt({QStringLiteral("t"), QStringLiteral("type")},
                                     QStringLiteral("Device type code (default 65)."), QStringLiteral("code"), QStringLiteral("65"));
    const QCommandLineOption codeOpt({QStringLiteral("c"), QStringLiteral("code")},
                                     QStringLiteral("Access code (default 123456)."), QStringLiteral("number"),
                                     QStringLiteral("123456"));
    const QCommandLineOption serialOpt({QStringLiteral("s"), QStringLiteral("serial")},
                                       QStringLiteral("Serial number (default 1000001)."), QStringLiteral("number"),
                                       QStringLiteral("1000001"));
    const QCommandLineOption nameOpt(QStringLiteral("name"), QStringLiteral("Device name."), QStringLiteral("text"));
    const QCommandLineOption hwOpt(QStringLiteral("hardware"), QStringLiteral("Hardware version text."), QStringLiteral("text"));
    const QCommandLineOption swOpt(QStringLiteral("software"), QStringLiteral("Software version text."), QStringLiteral("text"));
    const QCommandLineOption recordOpt(
        QStringLiteral("record"),
        QStringLiteral("A parameter type of the model: TYPE:SIZE[:COUNT] (repeatable; replaces the default "
                       "model of the compact radio panel)."),
        QStringLiteral("text"));
    const QCommandLineOption modelOpt(
        {QStringLiteral("m"), QStringLiteral("model")},
        QStringLiteral("Hold the records of the device type's own model (e.g. the large series for types 50-79) "
                       "instead of the compact radio panel's."));
    const QCommandLineOption stateOpt(QStringLiteral("state"),
                                      QStringLiteral("State record of a state block: BLOCK:HEX (repeatable)."),
                                      QStringLiteral("text"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("Key bytes the reader gives, HEX."),
                                    QStringLiteral("hex"));
    const QCommandLineOption delayOpt(QStringLiteral("delay"), QStringLiteral("Reply delay in ms (default 20)."),
                                      QStringLiteral("ms"), QStringLiteral("20"));
    const QCommandLineOption quietOpt({QStringLiteral("q"), QStringLiteral("quiet")},
                                      QStringLiteral("Do not print the frames."));
    parser.addOptions(
        {typeOpt, codeOpt, serialOpt, nameOpt, hwOpt, swOpt, modelOpt, recordOpt, stateOpt, keyOpt, delayOpt, quietOpt});
    parser.process(app);

    TPtySimulator sim;
    TDeviceSimulator& dev = sim.Device;
    dev.TypeCode = quint16(Number(parser.value(typeOpt), "type code", 0xFFFF));
    if (parser.isSet(modelOpt)) {
        const QList<TSimRecordKind> model = SimModelFor(dev.TypeCode);
        if (model.isEmpty())
            Refuse(QStringLiteral("no model of type %1").arg(dev.TypeCode));
        dev.SetModel(model);
    }
    const std::unique_ptr<TSimRelayNode> relayNode = AttachSimRelayNode(dev);
    if (parser.isSet(recordOpt)) {
        QList<TSimRecordKind> model;
        for (const QString& item : parser.values(recordOpt)) {
            const QStringList parts = item.split(u':');
            if (parts.size() < 2 || parts.size() > 3)
                Refuse(QStringLiteral("bad record: ") + item);
            model.append({quint8(Number(parts[0], "record type", 109)), int(Number(parts[1], "record size", TDeviceSimulator::MaxData)),
                          parts.size() == 3 ? int(Number(parts[2], "record count", 256)) : 1});
        }
        dev.SetModel(model);
    }
    dev.AccessCode = Number(parser.value(codeOpt), "access code", 0xFFFFFFFFu);
    dev.SetSerial(Number(parser.value(serialOpt), "serial", 0xFFFFFFFFu));
    if (parser.isSet(nameOpt))
        dev.Name = parser.value(nameOpt);
    if (parser.isSet(hwOpt))
        dev.Hardware = parser.value(hwOpt);
    if (parser.isSet(swOpt))
        dev.Software = parser.value(swOpt);
    for (const QString& item : parser.values(stateOpt)) {
        const qsizetype colon = item.indexOf(u':');
        if (colon < 1)
            Refuse(QStringLiteral("bad state: ") + item);
        dev.StateRecords[quint8(Number(item.left(colon), "state block", 255))] = FromHexLine(item.mid(colon + 1));
    }
    if (parser.isSet(keyOpt))
        dev.KeyBytes = FromHexLine(parser.value(keyOpt));
    sim.ReplyDelayMs = int(Number(parser.value(delayOpt), "delay", 60000));

    QString error;
    if (!sim.Start(&error))
        Refuse(QStringLiteral("cannot create the pseudo-terminal: ") + error);
    Print(sim.SlavePath());

    if (!parser.isSet(quietOpt)) {
        const auto stamp = [] { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")); };
        QObject::connect(&sim, &TSimTransport::frameReceived, &app,
                         [&](const QByteArray& frame) { Print(stamp() + QStringLiteral(" >> ") + HexLine(frame)); });
        QObject::connect(&sim, &TSimTransport::bytesSent, &app,
                         [&](const QByteArray& bytes) { Print(stamp() + QStringLiteral(" << ") + HexLine(bytes)); });
    }
    return app.exec();
}
