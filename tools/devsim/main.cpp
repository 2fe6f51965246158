// devsim: a simulated device on a pseudo-terminal.  Prints the slave path,
// then answers the configurator there until stopped (Ctrl+C).  With
// --receiver it is the monitoring station's receiver on TCP instead, with
// one or more simulated objects behind it.

#include "protocol/Bytes.h"
#include "sim/BootloaderSimulator.h"
#include "sim/PtySimulator.h"
#include "sim/ReceiverSimulator.h"
#include "sim/SimModels.h"
#include "sim/SimRelayNode.h"
#include "sim/UdpModuleSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTime>

#include <cstdio>

namespace {
// Writes one line to standard output in the local 8-bit encoding. A program that starts devsim and
// reads its output through a pipe waits for the port path, so a line must not linger in a buffer.
void Print(const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // Standard output is normally fully buffered when it goes to a pipe or file. Without the flush
    // the slave path would stay in the buffer while the event loop runs, and the reader would have
    // nothing to open.
    std::fflush(stdout);
}

// Ends the program with exit status 2 and one line on standard error, so standard output carries
// nothing but results. Being noreturn, it lets callers go on after a failed check without a return
// or an else: the code below a Refuse may count on the check having passed. Locals of the callers
// are not destroyed, since std::exit does not unwind the stack.
[[noreturn]] void Refuse(const QString& text)
{
    std::fputs((QStringLiteral("devsim: ") + text + u'\n').toLocal8Bit().constData(), stderr);
    std::exit(2);
}

// Parses an unsigned number from the command line or refuses it, with `what` naming the value in
// the message. Callers narrow the result to quint8, quint16 or int without a further check, so
// `max` has to fit the type they cast to. It must also stay within 32 bits, because the return
// value is cut to quint32.
quint32 Number(const QString& text, const char* what, quint64 max)
{
    bool ok = false;
    // Base 0 follows the C prefixes: "65" is 65, "0x41" is 65 too, and "010" is 8 because a
    // leading zero means octal. Empty text fails, which is how a field left blank between two
    // colons gets refused.
    const quint64 v = text.toULongLong(&ok, 0);
    if (!ok || v > max)
        Refuse(QStringLiteral("bad %1: %2").arg(QLatin1String(what), text));
    return quint32(v);
}
// Local time of day to the millisecond, without a date; it prefixes the traffic lines so that
// reply delays can be read off the output.
QString Stamp() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")); }

// The Ethernet-RS485 module on loopback UDP.
int RunUdpModule(QCoreApplication& app, const QCommandLineParser& parser, const QCommandLineOption& udpOpt,
                 const QCommandLineOption& macOpt, const QCommandLineOption& remoteOpt,
                 const QCommandLineOption& serialOpt, const QCommandLineOption& nameOpt,
                 const QCommandLineOption& hwOpt, const QCommandLineOption& swOpt,
                 const QCommandLineOption& quietOpt, const QCommandLineOption& udpCrcOpt,
                 const QCommandLineOption& shortReadOpt)
{
    const QString where = parser.value(udpOpt);
    const qsizetype colon = where.lastIndexOf(u':');
    const QHostAddress host(colon < 0 ? QStringLiteral("127.0.0.1") : where.left(colon));
    // QHostAddress takes numeric addresses and does no name lookup, so "localhost" comes out null
    // and is refused here, as is an address outside loopback.
    if (host.isNull() || !host.isLoopback())
        Refuse(QStringLiteral("the module serves a loopback address only: ") + where);
    const quint16 port = quint16(Number(colon < 0 ? where : where.mid(colon + 1), "port", 65535));

    // Static storage lets the signal handlers below use the module without capturing it, and keeps
    // it alive after this function returns.
    static TUdpModuleSim module;
    const QStringList octets = parser.value(macOpt).split(u':');
    if (octets.size() != 6)
        Refuse(QStringLiteral("bad hardware address: ") + parser.value(macOpt));
    // The text has hex digits without a prefix, so "0x" is put in front before parsing: "DC"
    // becomes 0xDC, 220. Without it "DC" would be refused as decimal and "08" as octal. An octet
    // already written with 0x is refused.
    for (int i = 0; i < 6; ++i)  // on the wire in the order of the text
        module.Hardware[size_t(i)] = quint8(Number(QStringLiteral("0x") + octets[i], "hardware address", 255));
    module.Crc = parser.isSet(udpCrcOpt);
    // The index must be 0 and is then dropped; the module's list holds types alone. "17:0" appends
    // 17, while "17:1" is refused.
    for (const QString& item : parser.values(shortReadOpt)) {
        const QStringList parts = item.split(u':');
        if (parts.size() != 2 || Number(parts[1], "record index", 255) != 0)
            Refuse(QStringLiteral("bad short read (the module's records are TYPE:0): ") + item);
        module.ShortReads.append(quint8(Number(parts[0], "record type", 255)));
    }
    // Unless told otherwise, the code a new network starts with.
    module.Key = parser.isSet(remoteOpt) ? Number(parser.value(remoteOpt), "remote code", 0xFFFFFFFFu) : 218046937u;
    module.Serial = Number(parser.value(serialOpt), "serial", 0xFFFFFFFFu);
    // These options have no default text, so value() would be empty when they are not given. The
    // isSet() checks keep what the module was constructed with.
    if (parser.isSet(nameOpt))
        module.Name = parser.value(nameOpt);
    if (parser.isSet(hwOpt))
        module.HardwareVersion = parser.value(hwOpt);
    if (parser.isSet(swOpt))
        module.SoftwareVersion = parser.value(swOpt);
    module.Ipv4 = host.toIPv4Address();
    // A module as it leaves the factory: static 192.168.1.10, console 192.168.1.1:15000.
    module.System = FromHexLine(QStringLiteral("01 00 01 00 0A 00 01 01"));
    module.Network = FromHexLine(QStringLiteral("C0 A8 01 0A C0 A8 01 01 FF FF FF 00 C0 A8 01 01 98 3A 98 3A A5 00"));
    QString error;
    // Settings are complete before the module starts, so the first datagram it answers already
    // sees them. Put further settings above this line.
    if (!module.Start(host, port, &error))
        Refuse(QStringLiteral("cannot bind the module's port: ") + error);
    // The port printed is the one the module reports after starting, not the option's text. 0
    // passes the range check, and binding to port 0 makes the system choose one, so only the
    // module can tell the real number.
    Print(QStringLiteral("UDP module %1 on %2:%3, responses %4")
              .arg(parser.value(macOpt), host.toString())
              .arg(module.Port())
              .arg(module.Crc ? QStringLiteral("with a CRC") : QStringLiteral("without a CRC")));
    if (!parser.isSet(quietOpt)) {
        // The signal carries a description only; the raw bytes come from the last entry of Wire.
        // This relies on the module appending a datagram there before it emits the signal, as
        // last() on an empty list is not allowed.
        QObject::connect(&module, &TUdpModuleSim::datagramReceived, &app, [](const QString& what) {
            Print(Stamp() + QStringLiteral(" >> ") + what + QStringLiteral("  ") +
                  QString::fromLatin1(module.Wire.last().toHex(' ')));
        });
        QObject::connect(&module, &TUdpModuleSim::datagramSent, &app, [](const QByteArray& datagram) {
            Print(Stamp() + QStringLiteral(" << ") + QString::fromLatin1(datagram.toHex(' ')));
        });
    }
    return app.exec();
}

// The receiver with its objects; each object is a copy of the device the
// options describe, with its own number, type code and codes.
int RunReceiver(QCoreApplication& app, const QCommandLineParser& parser, const TDeviceSimulator& device, bool ownModel)
{
    // A local is enough here: app.exec() at the end blocks, so the receiver outlives the event
    // loop that serves it. `device` is only a template and is not itself connected to anything.
    TReceiverSimulator receiver;
    // Same [HOST:]PORT form as the UDP module's, but any numeric address is accepted, so the
    // receiver can also listen beyond loopback. ":5000" is refused, since the part before the
    // colon is then an empty host.
    QString address = parser.value(QStringLiteral("receiver"));
    QString host = QStringLiteral("127.0.0.1");
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon >= 0) {
        host = address.left(colon);
        address = address.mid(colon + 1);
    }
    const QHostAddress listenOn(host);
    if (listenOn.isNull())
        Refuse(QStringLiteral("bad host: ") + host);
    const quint16 port = quint16(Number(address, "port", 0xFFFF));
    receiver.EndMark = quint8(Number(parser.value(QStringLiteral("end-mark")), "end mark", 0xFF));
    // Used for objects whose text stops before the REMOTE field. It is parsed once, ahead of the
    // loop, so a bad value is refused even if each object brings its own code.
    const quint32 defaultRemote = Number(parser.value(QStringLiteral("remote-code")), "remote access code", 0xFFFFFFFFu);
    QStringList objects = parser.values(QStringLiteral("object"));
    // Without --object there is still one object, number 1, which takes its type and access code
    // from the device options and its remote access code from --remote-code.
    if (objects.isEmpty())
        objects << QStringLiteral("1");
    QSet<int> drops;
    for (const QString& item : parser.values(QStringLiteral("drop"))) {
        const QStringList parts = item.split(u':');
        if (parts.size() != 2)
            Refuse(QStringLiteral("bad drop: ") + item);
        // Type and index are packed into one key, type in the high byte: "30:2" becomes 30 * 256 +
        // 2 = 7682. Both are at most 255, so two different pairs cannot share a key. The same
        // packing is used for refused writes and read lengths.
        drops.insert(int((Number(parts[0], "record type", 255) << 8) | Number(parts[1], "record index", 255)));
    }
    for (const QString& item : objects) {
        const QStringList parts = item.split(u':');
        if (parts.size() > 4)
            Refuse(QStringLiteral("bad object: ") + item);
        const int number = int(Number(parts[0], "object number", 14095));
        // Valid numbers are 1 to 4095 and 10001 to 14095. The upper limit is checked by Number
        // above, this line removes 0 and the gap: 4096 and 10000 are refused, 10001 passes.
        if (number < 1 || (number > 4095 && number <= 10000))
            Refuse(QStringLiteral("bad object number: ") + parts[0]);
        // Fields count by position, so giving a code requires giving a type. "7:65:1234" is object
        // 7 of type 65 with access code 1234 and the default remote code. "7::1234" does not skip
        // the type: the empty field is refused.
        const quint16 type = parts.size() > 1 ? quint16(Number(parts[1], "type code", 0xFFFF)) : device.TypeCode;
        const quint32 code = parts.size() > 2 ? Number(parts[2], "access code", 0xFFFFFFFFu) : device.AccessCode;
        const quint32 remote = parts.size() > 3 ? Number(parts[3], "remote access code", 0xFFFFFFFFu) : defaultRemote;
        TSimObject& object = receiver.AddObject(number, type, code, remote);
        TDeviceSimulator& d = object.Device;
        // With --model each object gets the records of its own type, which can differ from the
        // template's. A type that has no model falls back to the template's model instead of
        // stopping the program; main lets such a type through for the same reason.
        d.SetModel(ownModel && !SimModelFor(type).isEmpty() ? SimModelFor(type) : device.Model());
        // The template is copied field by field, not as a whole, because the object has its own
        // type and codes. A new device option reaches the objects only if it is copied in this
        // block as well.
        d.SetSerial(device.Serial());
        d.Name = device.Name;
        d.Hardware = device.Hardware;
        d.Software = device.Software;
        d.StateRecords = device.StateRecords;
        if (ownModel) {
            const QMap<quint8, QByteArray> states = CompactGsmSimStates(type);
            // Fills in state blocks that the template lacks. The contains() check gives precedence
            // to what is already there, so a block given with --state is kept and not replaced by
            // the type's own record.
            for (auto it = states.begin(); it != states.end(); ++it)
                if (!d.StateRecords.contains(it.key()))
                    d.StateRecords.insert(it.key(), it.value());
        }
        d.KeyBytes = device.KeyBytes;
        d.Faults.ShortReads = device.Faults.ShortReads;
        d.Faults.ReadLengths = device.Faults.ReadLengths;
        // One set serves the whole receiver: --drop names no object, so each object leaves the
        // same records out of its bulk load.
        object.DropInBulk = drops;
    }
    // This and the two loops below look objects up by number, so they have to run after the
    // objects were added. An unknown number gives a null pointer, which is refused before it is
    // used.
    for (const QString& item : parser.values(QStringLiteral("silent"))) {
        TSimObject* object = receiver.Object(int(Number(item, "object number", 14095)));
        if (!object)
            Refuse(QStringLiteral("no such object: ") + item);
        object->Silent = true;
    }
    // NUMBER:CODE: the object answers its logins with that answer code.
    for (const QString& item : parser.values(QStringLiteral("login-answer"))) {
        const QStringList parts = item.split(QLatin1Char(':'));
        // The object number is parsed before the count of fields is checked, so a text without a
        // colon, such as "5", first finds object 5 and is then refused for its missing code.
        TSimObject* object = receiver.Object(int(Number(parts.value(0), "object number", 14095)));
        if (!object || parts.size() != 2)
            Refuse(QStringLiteral("bad login answer: ") + item);
        object->LoginAnswer = quint8(Number(parts[1], "answer code", 255));
    }
    // NUMBER:TYPE:INDEX[:CODE]: the object refuses that write (default code 20).
    for (const QString& item : parser.values(QStringLiteral("refuse-write"))) {
        const QStringList parts = item.split(QLatin1Char(':'));
        // Here the first field is the object number, which shifts the rest by one compared with
        // the device form that main parses. "3:30:2" makes object 3 refuse writes of type 30,
        // index 2 with code 20; "3:30:2:21" uses code 21.
        TSimObject* object = receiver.Object(int(Number(parts.value(0), "object number", 14095)));
        if (!object || parts.size() < 3 || parts.size() > 4)
            Refuse(QStringLiteral("bad refused write: ") + item);
        const int key = int(Number(parts[1], "type", 255) << 8 | Number(parts[2], "index", 255));
        object->RefusedWrites.insert(key, quint8(parts.size() == 4 ? Number(parts[3], "answer code", 255) : 20));
    }
    QString error;
    // Listening starts only after the objects, their silence and their refusals are set up, so a
    // client that connects finds them complete.
    if (!receiver.Listen(listenOn, port, &error))
        Refuse(QStringLiteral("cannot listen on %1:%2: %3").arg(host).arg(port).arg(error));
    // Shows the port the receiver reports, which differs from the requested one when port 0 let
    // the system choose.
    Print(QStringLiteral("receiver on %1:%2").arg(host).arg(receiver.Port()));
    for (const auto& o : receiver.Objects)
        Print(QStringLiteral("object %1: type %2, access code %3, remote access code %4")
                  .arg(o->Number)
                  .arg(o->Device.TypeCode)
                  .arg(o->Device.AccessCode)
                  .arg(o->RemoteAccessCode));
    // --quiet drops the traffic lines only; the address and the object list above are printed
    // regardless, since a caller needs them to connect.
    if (!parser.isSet(QStringLiteral("quiet"))) {
        QObject::connect(&receiver, &TReceiverSimulator::registered, &app,
                         [](const QByteArray& m) { Print(Stamp() + QStringLiteral(" REG ") + HexLine(m)); });
        QObject::connect(&receiver, &TReceiverSimulator::frameReceived, &app,
                         [](const QByteArray& f) { Print(Stamp() + QStringLiteral(" >> ") + HexLine(f)); });
        QObject::connect(&receiver, &TReceiverSimulator::bytesSent, &app,
                         [](const QByteArray& b) { Print(Stamp() + QStringLiteral(" << ") + HexLine(b)); });
    }
    return app.exec();
}
}  // namespace

// Parses the options and takes one of three ways. --udp-module is tested first and leaves before a
// panel is built. Otherwise a device is assembled inside a pseudo-terminal simulator, in the order
// model, settings, explicit options, faults; --receiver then uses that device as a template, and
// without it the pseudo-terminal is opened, with --bootloader attached to the same transport.
// Since later steps overwrite earlier ones, moving a block can change which value wins.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated device on a pseudo-terminal: prints the port path to open, then answers there until stopped."));
    parser.addHelpOption();
    // An option with a default text returns that text from value() even when the user did not give
    // it, while isSet() is true only if it was given. The code below uses isSet() wherever the two
    // cases must differ.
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
        QStringLiteral("Hold the records of the device type's own model (e.g. the large series for types 50-79, "
                       "the older panels for 5, 7, 9, 11, 14, 21, 22, 23, 26, 27, 29, 47, 48, the partition console 55) instead of the compact radio panel's."));
    const QCommandLineOption stateOpt(QStringLiteral("state"),
                                      QStringLiteral("State record of a state block: BLOCK:HEX (repeatable)."),
                                      QStringLiteral("text"));
    const QCommandLineOption calibrationOpt(QStringLiteral("calibration-mask"),
                                            QStringLiteral("The loops a calibration fails on, bit n for input n + 1 "
                                                           "(default 0: none)."),
                                            QStringLiteral("mask"), QStringLiteral("0"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("Key bytes the reader gives, HEX."),
                                    QStringLiteral("hex"));
    const QCommandLineOption shortReadOpt(QStringLiteral("short-read"),
                                          QStringLiteral("Answer the read of TYPE:INDEX one byte short "
                                                         "(repeatable); with --udp-module the module does so "
                                                         "(17:0 its serial number, 94:0 or 93:0 its records)."),
                                          QStringLiteral("text"));
    const QCommandLineOption readLengthOpt(QStringLiteral("read-length"),
                                           QStringLiteral("Answer the read of TYPE:INDEX with LENGTH data bytes: the "
                                                          "record cut short, or followed by zero bytes (repeatable)."),
                                           QStringLiteral("text"));
    const QCommandLineOption setOpt(QStringLiteral("set"),
                                    QStringLiteral("Start with these bytes in a record: TYPE:INDEX:OFFSET:HEX "
                                                   "(repeatable; after --model or --record)."),
                                    QStringLiteral("text"));
    const QCommandLineOption delayOpt(QStringLiteral("delay"), QStringLiteral("Reply delay in ms (default 20)."),
                                      QStringLiteral("ms"), QStringLiteral("20"));
    const QCommandLineOption initDelayOpt(QStringLiteral("init-delay"),
                                          QStringLiteral("Answer the initialise command this many ms late, as a "
                                                         "device that resets first (default 0)."),
                                          QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption baudOpt(QStringLiteral("baud"),
                                     QStringLiteral("Pace the line at this speed, ten bits a byte, both ways "
                                                    "(default 0: bytes move at once)."),
                                     QStringLiteral("speed"), QStringLiteral("0"));
    const QCommandLineOption stallOpt(QStringLiteral("stall-after"),
                                      QStringLiteral("N:MS: after answering N requests, stay silent for MS ms from "
                                                     "the next request on, then answer every request received "
                                                     "meanwhile, in order (once)."),
                                      QStringLiteral("text"));
    const QCommandLineOption quietOpt({QStringLiteral("q"), QStringLiteral("quiet")},
                                      QStringLiteral("Do not print the frames."));
    const QCommandLineOption vanishOpt(QStringLiteral("vanish-after"),
                                       QStringLiteral("Answer this many requests, then leave the next one unanswered "
                                                      "and close the pseudo-terminal, as an unplugged device."),
                                       QStringLiteral("count"));
    const QCommandLineOption udpOpt(
        QStringLiteral("udp-module"),
        QStringLiteral("Simulate an Ethernet-RS485 module on loopback UDP instead of a panel: [HOST:]PORT "
                       "(HOST a loopback address, default 127.0.0.1)."),
        QStringLiteral("address"));
    const QCommandLineOption macOpt(QStringLiteral("mac"),
                                    QStringLiteral("The module's hardware address (default 00:08:DC:00:00:01)."),
                                    QStringLiteral("text"), QStringLiteral("00:08:DC:00:00:01"));
    const QCommandLineOption udpCrcOpt(QStringLiteral("udp-crc"),
                                       QStringLiteral("With --udp-module: put a CRC after each response's data and "
                                                      "after the search answer (default: none, as the modules "
                                                      "send them)."));
    // RunReceiver looks its options up by their long names instead of taking these objects.
    // Renaming "receiver", "object", "remote-code", "end-mark", "drop", "silent", "login-answer",
    // "refuse-write" or "quiet" here needs the same change there; the parser only warns at run
    // time about a name it does not know.
    const QCommandLineOption receiverOpt(
        QStringLiteral("receiver"),
        QStringLiteral("Be the monitoring station's receiver on TCP instead of a device on a pseudo-terminal: "
                       "listen on [HOST:]PORT (HOST 127.0.0.1 when left out)."),
        QStringLiteral("address"));
    const QCommandLineOption objectOpt(
        QStringLiteral("object"),
        QStringLiteral("With --receiver: an object behind the receiver, NUMBER[:TYPE[:CODE[:REMOTE]]] (repeatable; "
                       "default 1 with the device options above and remote access code 0).  The device options "
                       "apply to every object; TYPE and CODE override the type code and access code."),
        QStringLiteral("text"));
    const QCommandLineOption remoteOpt(QStringLiteral("remote-code"),
                                       QStringLiteral("With --receiver: remote access code of the objects that "
                                                      "give none (default 0); with --udp-module: the "
                                                      "module's, its datagram key (default 218046937)."),
                                       QStringLiteral("number"), QStringLiteral("0"));
    const QCommandLineOption silentOpt(QStringLiteral("silent"),
                                       QStringLiteral("With --receiver: this object answers nothing (repeatable)."),
                                       QStringLiteral("number"));
    const QCommandLineOption loginAnswerOpt(
        QStringLiteral("login-answer"),
        QStringLiteral("With --receiver: NUMBER:CODE, the object answers every login with this answer code "
                       "(21 wrong code, 22 code blocked; repeatable)."),
        QStringLiteral("text"));
    const QCommandLineOption refuseWriteOpt(
        QStringLiteral("refuse-write"),
        QStringLiteral("TYPE:INDEX[:CODE]: the device refuses that write with the answer code (default 255); "
                       "with --receiver NUMBER:TYPE:INDEX[:CODE], the object does (default 20; repeatable). "
                       "CODE 0 (\"<ОК>\") takes the write and answers it with the failure bit and code 0."),
        QStringLiteral("text"));
    const QCommandLineOption refuseNodeOpt(
        QStringLiteral("refuse-node"),
        QStringLiteral("With a relay type (39, 41, 42, 46): TABLE:CHANGE:ADDRESS[:CODE], the node answers that "
                       "change of its table with the status code (default 255) instead of making it: TABLE route "
                       "or object, CHANGE add (a write, adding or replacing) or delete, ADDRESS the route's "
                       "receiver or the object's (0 with delete: the whole table; repeatable)."),
        QStringLiteral("text"));
    const QCommandLineOption dropOpt(QStringLiteral("drop"),
                                     QStringLiteral("With --receiver: leave TYPE:INDEX out of the bulk load "
                                                    "(repeatable)."),
                                     QStringLiteral("text"));
    const QCommandLineOption endMarkOpt(QStringLiteral("end-mark"),
                                        QStringLiteral("With --receiver: the registration's end mark (default 0x5A)."),
                                        QStringLiteral("byte"), QStringLiteral("0x5A"));
    const QCommandLineOption bootOpt(
        QStringLiteral("bootloader"),
        QStringLiteral("Be a device in its bootloader instead: it asks for the pages of a firmware image, "
                       "COUNT:SIZE or a .BSK file whose head gives them."),
        QStringLiteral("image"));
    const QCommandLineOption bootHwOpt(QStringLiteral("boot-hardware"),
                                       QStringLiteral("Bootloader: the device's hardware version A.B.C "
                                                      "(default: no firmware)."),
                                       QStringLiteral("version"));
    const QCommandLineOption bootSwOpt(QStringLiteral("boot-software"),
                                       QStringLiteral("Bootloader: the device's software version, a 16-bit number "
                                                      "(default 0xFFFF, none)."),
                                       QStringLiteral("number"));
    const QCommandLineOption bootStopOpt(QStringLiteral("boot-stop-after"),
                                         QStringLiteral("Bootloader: stop asking once this many pages are confirmed."),
                                         QStringLiteral("count"));
    const QCommandLineOption bootFaultOpt(QStringLiteral("boot-fault"),
                                          QStringLiteral("Bootloader: report a fault instead of asking for this page."),
                                          QStringLiteral("page"));
    const QCommandLineOption bootBadOpt(QStringLiteral("boot-bad-check"),
                                        QStringLiteral("Bootloader: the first request of this page has a wrong check."),
                                        QStringLiteral("page"));
    const QCommandLineOption bootRepeatOpt(QStringLiteral("boot-repeat"),
                                           QStringLiteral("Bootloader: ask again after this many ms without a "
                                                          "reply (default 1000, 0 never)."),
                                           QStringLiteral("ms"), QStringLiteral("1000"));
    // An option takes effect only when it is in this list. The parser treats one that is missing
    // as unknown.
    parser.addOptions({typeOpt, codeOpt, serialOpt, nameOpt, hwOpt, swOpt, modelOpt, recordOpt, stateOpt, keyOpt,
                       calibrationOpt, shortReadOpt, readLengthOpt, setOpt,
                       delayOpt, initDelayOpt, baudOpt, stallOpt, quietOpt, bootOpt, bootHwOpt, bootSwOpt, bootStopOpt, bootFaultOpt, bootBadOpt,
                       bootRepeatOpt, receiverOpt, objectOpt, remoteOpt, silentOpt, loginAnswerOpt, refuseWriteOpt, refuseNodeOpt, dropOpt,
                       endMarkOpt, vanishOpt,
                       udpOpt, macOpt, udpCrcOpt});
    // Handles --help and unknown options itself by printing a message and ending the program, so
    // the code below sees only known options. Their values are still unchecked text.
    parser.process(app);

    // Comes before the device is built, so the type, model and fault options for a panel are not
    // even parsed in this mode, apart from those passed on here.
    if (parser.isSet(udpOpt))
        return RunUdpModule(app, parser, udpOpt, macOpt, remoteOpt, serialOpt, nameOpt, hwOpt, swOpt, quietOpt,
                            udpCrcOpt, shortReadOpt);

    // The device lives inside the simulator. Building it opens nothing yet: the pseudo-terminal is
    // created by Start further down, which receiver mode never reaches.
    TPtySimulator sim;
    TDeviceSimulator& dev = sim.Device;
    // The type code has to be set first, because the model, the state records and the relay node
    // below are chosen by it.
    dev.TypeCode = quint16(Number(parser.value(typeOpt), "type code", 0xFFFF));
    if (parser.isSet(modelOpt)) {
        const QList<TSimRecordKind> model = SimModelFor(dev.TypeCode);
        // Behind the receiver each object takes the model of its own type.
        if (model.isEmpty() && !parser.isSet(receiverOpt))
            Refuse(QStringLiteral("no model of type %1").arg(dev.TypeCode));
        if (!model.isEmpty())
            dev.SetModel(model);
        // Assigns the whole set of state records, so it must stay ahead of the --state loop, which
        // replaces single blocks.
        dev.StateRecords = SimStateRecordsFor(dev.TypeCode);
        SetSimLiveState(dev);
        SetSimModelTraits(dev);
    }
    // Null when the type is not a relay one, which the loop below relies on. The pointer is a
    // local of main so that the node stays alive while the event loop runs.
    const std::unique_ptr<TSimRelayNode> relayNode = AttachSimRelayNode(dev);
    for (const QString& item : parser.values(refuseNodeOpt)) {
        const QStringList parts = item.split(u':');
        // Tested inside the loop, so a device without a relay node is refused only when
        // --refuse-node was actually given.
        if (!relayNode)
            Refuse(QStringLiteral("no relay node to refuse changes: the type is not 39, 41, 42 or 46"));
        if (parts.size() < 3 || parts.size() > 4 || (parts[0] != u"route" && parts[0] != u"object") ||
            (parts[1] != u"add" && parts[1] != u"delete"))
            Refuse(QStringLiteral("bad refused node change: ") + item);
        // "route:add:5" makes a write of route 5 answer with status 255, the default.
        // "object:delete:0:3" makes deleting the whole object table answer with 3. Addresses go up
        // to 0xFFF, 4095.
        relayNode->AnswerChange(parts[0] == u"route" ? TSimRelayNode::RouteTable : TSimRelayNode::ObjectTable,
                                parts[1] == u"add" ? TSimRelayNode::Write : TSimRelayNode::Delete,
                                int(Number(parts[2], "address", 0xFFF)),
                                {quint8(parts.size() == 4 ? Number(parts[3], "status code", 255) : 255)});
    }
    // The listed records become the whole model, so --record also replaces one set by --model. The
    // default device settings are applied only in the other branch, when the records are not the
    // user's own.
    if (parser.isSet(recordOpt)) {
        QList<TSimRecordKind> model;
        for (const QString& item : parser.values(recordOpt)) {
            const QStringList parts = item.split(u':');
            if (parts.size() < 2 || parts.size() > 3)
                Refuse(QStringLiteral("bad record: ") + item);
            // "30:16:4" is type 30 with four records of 16 bytes; "30:16" has one record. Types
            // end at 109 here, although the options that name an existing record accept up to 255.
            model.append({quint8(Number(parts[0], "record type", 109)), int(Number(parts[1], "record size", TDeviceSimulator::MaxData)),
                          parts.size() == 3 ? int(Number(parts[2], "record count", 256)) : 1});
        }
        dev.SetModel(model);
    } else {
        SetSimDeviceSettings(dev);
    }
    // Explicit options follow the model and its settings so that they win. Access code and serial
    // number have default texts and are written on each start; name and versions are written only
    // if given.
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
        // Refuses both a missing colon, -1, and an empty block number, 0. Only the first colon
        // splits: "3:01 02" stores the bytes 01 02 as block 3, replacing that block's record from
        // the model.
        if (colon < 1)
            Refuse(QStringLiteral("bad state: ") + item);
        dev.StateRecords[quint8(Number(item.left(colon), "state block", 255))] = FromHexLine(item.mid(colon + 1));
    }
    // Bit 0 stands for input 1, so a mask of 0x5 has bits 0 and 2 set and makes calibration fail
    // on inputs 1 and 3.
    dev.CalibrationMask = quint16(Number(parser.value(calibrationOpt), "calibration mask", 0xFFFF));
    if (parser.isSet(keyOpt))
        dev.KeyBytes = FromHexLine(parser.value(keyOpt));
    // With --receiver the same option starts with an object number and is parsed in RunReceiver.
    // Reading it here too would take that number for a record type.
    if (!parser.isSet(receiverOpt))
        for (const QString& item : parser.values(refuseWriteOpt)) {
            const QStringList parts = item.split(u':');
            if (parts.size() < 2 || parts.size() > 3)
                Refuse(QStringLiteral("bad refused write: ") + item);
            // Packs type and index as the receiver does, with the type in the high byte. Each is
            // limited to 255, so the largest key is 65535 and the cast to quint16 loses nothing.
            const quint16 key = quint16(Number(parts[0], "type", 255) << 8 | Number(parts[1], "index", 255));
            dev.RefusedWrites.insert(key, quint8(parts.size() == 3 ? Number(parts[2], "answer code", 255) : 255));
        }
    for (const QString& item : parser.values(shortReadOpt)) {
        const QStringList parts = item.split(u':');
        if (parts.size() != 2)
            Refuse(QStringLiteral("bad short read: ") + item);
        dev.Faults.ShortReads.append(
            qMakePair(quint8(Number(parts[0], "record type", 255)), quint8(Number(parts[1], "record index", 255))));
    }
    for (const QString& item : parser.values(readLengthOpt)) {
        const QStringList parts = item.split(u':');
        if (parts.size() != 3)
            Refuse(QStringLiteral("bad read length: ") + item);
        const quint16 key = quint16(Number(parts[0], "record type", 255) << 8 | Number(parts[1], "record index", 255));
        // The length may be below or above the record's real size, up to MaxData; 0 is accepted
        // too. "30:2:5" makes reads of type 30, index 2 carry five data bytes.
        dev.Faults.ReadLengths.insert(key, int(Number(parts[2], "record length", TDeviceSimulator::MaxData)));
    }
    // Needs the final model, because the bytes go into existing records: a later SetModel would
    // put a different set of records in place. "30:0:4:AA BB" writes AA at offset 4 and BB at
    // offset 5 of record 30:0.
    for (const QString& item : parser.values(setOpt)) {
        const QStringList parts = item.split(u':');
        if (parts.size() != 4)
            Refuse(QStringLiteral("bad record bytes: ") + item);
        const QByteArray bytes = FromHexLine(parts[3]);
        // Text that yields no bytes is refused before the device is asked. SetRecordBytes returns
        // false when the record does not exist or the bytes would run past its end, and the
        // program stops rather than start with a value left out.
        if (bytes.isEmpty() ||
            !dev.SetRecordBytes(quint8(Number(parts[0], "record type", 255)), quint8(Number(parts[1], "record index", 255)),
                                int(Number(parts[2], "offset", TDeviceSimulator::MaxData)), bytes))
            Refuse(QStringLiteral("no such record or bytes past its end: ") + item);
    }
    sim.ReplyDelayMs = int(Number(parser.value(delayOpt), "delay", 60000));
    dev.InitDelayMs = int(Number(parser.value(initDelayOpt), "init delay", 600000));
    // At ten bits a byte, 9600 lets 960 bytes a second through, so a 96-byte answer takes about
    // 100 ms. 0 turns pacing off.
    sim.PaceBaud = int(Number(parser.value(baudOpt), "speed", 10'000'000));
    if (parser.isSet(stallOpt)) {
        const QStringList parts = parser.value(stallOpt).split(u':');
        if (parts.size() != 2)
            Refuse(QStringLiteral("bad stall: ") + parser.value(stallOpt));
        // "5:2000" answers five requests, then holds its replies for two seconds from the sixth
        // on. Only one stall can be set, as value() returns a single text even if the option is
        // repeated.
        sim.StallAfter(int(Number(parts[0], "request count", 1'000'000)), int(Number(parts[1], "stall", 600'000)));
    }

    // The device is complete by now and serves as the template. Options handled below this point,
    // --vanish-after and the bootloader ones, have no effect with --receiver.
    if (parser.isSet(receiverOpt))
        return RunReceiver(app, parser, dev, parser.isSet(modelOpt));

    QString error;
    if (!sim.Start(&error))
        Refuse(QStringLiteral("cannot create the pseudo-terminal: ") + error);
    // The path is known only after Start has succeeded. In this mode it is the first line on
    // standard output, and a calling program can rely on that to find the port.
    Print(sim.SlavePath());
    if (parser.isSet(vanishOpt)) {
        sim.VanishAfter(int(Number(parser.value(vanishOpt), "request count", 1'000'000)));
        // quit() makes app.exec() return, so the program ends normally with status 0 once the
        // simulated device is unplugged.
        QObject::connect(&sim, &TPtySimulator::vanished, &app, [&app] {
            Print(QStringLiteral("vanished: the pseudo-terminal is closed"));
            app.quit();
        });
    }

    // Declared outside the if because the transport and the handler below keep using it while the
    // event loop runs; inside the block it would be destroyed before the first request.
    TBootloaderSimulator boot;
    if (parser.isSet(bootOpt)) {
        const QString image = parser.value(bootOpt);
        const QStringList parts = image.split(u':');
        // Text with exactly one colon is read as COUNT:SIZE unless a file of that name exists, in
        // which case the file wins. "128:256" normally means 128 pages of 256 bytes.
        if (parts.size() == 2 && !QFile::exists(image)) {
            boot.PageCount = int(Number(parts[0], "page count", 0x1000));
            boot.PageSize = int(Number(parts[1], "page size", 0xFFFF));
        } else {
            QFile file(image);
            if (!file.open(QIODevice::ReadOnly))
                Refuse(QStringLiteral("cannot read ") + image);
            const QByteArray head = file.read(16);
            if (head.size() < 16)
                Refuse(QStringLiteral("no firmware file: ") + image);
            // The head holds the page count in bytes 12 and 13 and the page size in bytes 14 and
            // 15, low byte first. The bytes 80 00 00 01 there give 0x0080 = 128 pages of 0x0100 =
            // 256 bytes. The 16 bytes checked above are just enough for both reads.
            boot.PageCount = GetLe16(UBytes(head) + 12);
            boot.PageSize = GetLe16(UBytes(head) + 14);
        }
        if (parser.isSet(bootHwOpt)) {
            const QStringList v = parser.value(bootHwOpt).split(u'.');
            if (v.size() != 3)
                Refuse(QStringLiteral("bad hardware version: ") + parser.value(bootHwOpt));
            // The three parts have different widths: the first and last are one byte, the middle
            // is 16 bits. "2.300.1" is therefore accepted, while "300.2.1" is refused.
            boot.HardwareFirst = quint8(Number(v[0], "hardware version", 0xFF));
            boot.HardwareMiddle = quint16(Number(v[1], "hardware version", 0xFFFF));
            boot.HardwareLast = quint8(Number(v[2], "hardware version", 0xFF));
        }
        if (parser.isSet(bootSwOpt))
            boot.SoftwareVersion = quint16(Number(parser.value(bootSwOpt), "software version", 0xFFFF));
        // The stop, fault and bad-check settings are written only when given, so that otherwise
        // the simulator's own initial values stay in force. Page counts go up to 4096, page
        // numbers up to 4095.
        if (parser.isSet(bootStopOpt))
            boot.StopAfter = int(Number(parser.value(bootStopOpt), "page count", 0x1000));
        if (parser.isSet(bootFaultOpt))
            boot.FaultAtPage = int(Number(parser.value(bootFaultOpt), "page", 0xFFF));
        if (parser.isSet(bootBadOpt))
            boot.BadCheckAtPage = int(Number(parser.value(bootBadOpt), "page", 0xFFF));
        boot.RepeatMs = int(Number(parser.value(bootRepeatOpt), "repeat", 600000));
        Print(QStringLiteral("bootloader: %1 pages of %2 bytes").arg(boot.PageCount).arg(boot.PageSize));
        // Attached after the fields above are filled in, so the first page request is already made
        // with the chosen count, size and version.
        boot.Attach(sim);
        // Runs after each send, and Done can still be true on later ones. `told` is the handler's
        // own copy, kept between calls, which is why the lambda is mutable; it limits the message
        // to the first send that finds Done set.
        QObject::connect(&sim, &TSimTransport::bytesSent, &app, [&boot, told = false](const QByteArray&) mutable {
            if (boot.Done && !told)
                Print(QStringLiteral("bootloader: every page received"));
            told = told || boot.Done;
        });
    }

    if (!parser.isSet(quietOpt)) {
        const auto stamp = [] { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")); };
        QObject::connect(&sim, &TSimTransport::frameReceived, &app,
                         [&](const QByteArray& frame) { Print(stamp() + QStringLiteral(" >> ") + HexLine(frame)); });
        QObject::connect(&sim, &TSimTransport::bytesSent, &app,
                         [&](const QByteArray& bytes) { Print(stamp() + QStringLiteral(" << ") + HexLine(bytes)); });
    }
    // Blocks until something calls quit(). The simulator, the relay node and the bootloader are
    // locals of main and stay alive for that whole time.
    return app.exec();
}
