/*
 * Converts network profile files into a header plus a list of device rows, and back. Read checks
 * the signature and head length, takes the network fields, then appends one row per record; Build
 * lays out the same bytes from memory and Write puts them on disk or throws. Both directions share
 * the record offsets and the conversion between numbers and hardware-address texts, so a change on
 * one side needs its twin on the other. Small helpers check names, form paths and supply defaults,
 * some of which are read from the settings on each call.
 */
#include "connection/RemoteProfile.h"

#include "app/engine/Settings.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "protocol/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstring>

namespace NetworkProfile {

namespace {
constexpr char kSignature[] = "VCFGOB";
const char* const kDefaultPrefix = "00:08:DC:";

// Offsets inside a device record.
constexpr int kNumberAt = 2;
// The name fills bytes 6 to 35 and the type follows at 36; the description fills 48 to 175. The
// codes at 181 and 186 are not aligned, so they are reached through GetLe32 and PutLe32 on byte
// pointers.
constexpr int kNameAt = 6;
constexpr int kTypeAt = 36;
constexpr int kDescriptionAt = 48;
constexpr int kAccessCodeAt = 181;
constexpr int kRemoteCodeAt = 186;

// Returns exactly width bytes, cut or padded. Build hands the result to QByteArray::replace, which
// would shift the rest of the record if the size differed.
QByteArray Field(const QString& text, int width)
{
    QByteArray bytes = ToCp1251(text).left(width);
    if (bytes.size() < width)
        bytes.append(QByteArray(width - bytes.size(), ' '));
    return bytes;
}

// Needs kRecordSize readable bytes at p; the loop condition in Read ensures that.
TRemoteDeviceRow ParseRow(const quint8* p, bool udp)
{
    TRemoteDeviceRow row;
    const qint32 number = qint32(GetLe32(p + kNumberAt));
    row.NumberText = udp ? NumberToMac(number) : QString::number(number);
    row.Name = TrimField(FromCp1251(reinterpret_cast<const char*>(p + kNameAt), kNameWidth));
    row.Description = TrimField(FromCp1251(reinterpret_cast<const char*>(p + kDescriptionAt), kDescriptionWidth));
    row.AccessCode = GetLe32(p + kAccessCodeAt);
    row.RemoteAccessCode = GetLe32(p + kRemoteCodeAt);
    if (udp) {
        // The stored index is ignored here. Index 0 is "Zuk GSM" in the type table, so the name
        // must be set directly and not looked up.
        row.TypeName = EthernetTypeName();
        row.TypeIndex = 0;
    } else {
        row.TypeIndex = qint32(GetLe32(p + kTypeAt));
        row.TypeName = TypeNameOf(row.TypeIndex);
    }
    return row;
}

bool SignatureMatches(const QByteArray& bytes)
{
    // Bytes 2 to 6 carry the first five characters; the sixth is not checked.
    return bytes.size() >= 12 && bytes.mid(2, 5) == QByteArray(kSignature, 5);
}

// The whole file, or nothing when it is missing, unreadable or too large.
bool ReadAll(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return false;
    *bytes = file.readAll();
    // readAll returns what it got even when reading breaks off, so the error state decides.
    return file.error() == QFileDevice::NoError;
}
}  // namespace

namespace {
// A missing, non-decimal or zero setting gives the fallback, so a configured code of 0 has no
// effect.
quint32 CodeSetting(const char* key, quint32 fallback)
{
    bool ok = false;
    const quint32 v = OpenSettings()->value(QString("Config/") + key).toString().toUInt(&ok);
    return ok && v != 0 ? v : fallback;
}
}  // namespace

quint32 DefaultAccessCode()
{
    return CodeSetting("DefaultAccessCode", 65803);
}

quint32 DefaultRemoteAccessCode()
{
    return CodeSetting("DefaultRemoteAccessCode", 218046937);
}

QString Extension() { return QStringLiteral(".rmt2"); }

QString BuiltInName() { return QStringLiteral("Прямое COM подключение"); }

TRemoteInfo BuiltInHeader()
{
    TRemoteInfo h;
    h.RetranslatorAddress = 0;
    h.SetSystemId(kDefaultSystemId);
    h.AccessCode = DefaultAccessCode();
    h.RemoteAccessCode = DefaultRemoteAccessCode();
    h.ObjectNumber = 0;
    h.LinkKind = LinkCom;
    h.Port = 1;
    h.ConfiguratorAddress = kDefaultConfiguratorAddress;
    return h;
}

const QStringList& RemoteDeviceTypeNames()
{
    // The position in this list is the index stored in the files: reordering or removing entries
    // would rename the devices of existing profiles.
    static const QStringList names = {"Zuk GSM", "Xem",        "Vyr",           "Brox", "Xeb GSM", "Jux GSM",
                                      "Vyr GSM", "Tovrin-Qop", "RS485-Ethernet", "Qab",  "Tovrin Wyv"};
    return names;
}

QString EthernetTypeName() { return QStringLiteral("RS485-Ethernet"); }

QString SearchedTypeName() { return QStringLiteral("Tovrin Wyv"); }

QString TypeNameOf(qint32 index)
{
    const QStringList& names = RemoteDeviceTypeNames();
    return index >= 0 && index < names.size() ? names.at(index) : QStringLiteral("?");
}

QString HardwareAddressPrefix()
{
    // The setting is upper-cased before the match, so lower-case hex is accepted. A match is nine
    // characters long, which MacToNumber relies on when it skips the prefix.
    static const QRegularExpression form("^[0-9A-F]{2}:[0-9A-F]{2}:[0-9A-F]{2}:$");
    const QString prefix = OpenSettings()->value("Config/HardwareAddressPrefix").toString().toUpper();
    return form.match(prefix).hasMatch() ? prefix : QString::fromLatin1(kDefaultPrefix);
}

// With the default prefix, 66051 (hex 010203) becomes "00:08:DC:01:02:03". Bits above the low 24
// are dropped.
QString NumberToMac(qint64 number)
{
    const auto octet = [](qint64 v) { return QString("%1").arg(int(v & 0xFF), 2, 16, QChar('0')).toUpper(); };
    return HardwareAddressPrefix() + octet(number >> 16) + ':' + octet(number >> 8) + ':' + octet(number);
}

qint32 MacToNumber(const QString& text)
{
    if (!text.contains(HardwareAddressPrefix()))
        return 0;
    const QString rest = text.mid(9);
    // Reads two hex digits at a position of the rest: 0, 3 and 6 step over the colons. A group
    // that is not a number counts as 0 while the others keep their value, so "01:zz:03" gives hex
    // 010003.
    const auto group = [&rest](int at) {
        bool ok = false;
        const int v = rest.mid(at, 2).toInt(&ok, 16);
        return ok && v >= 0 ? v : 0;
    };
    return (group(0) << 16) | (group(3) << 8) | group(6);
}

qint32 DecimalOrZero(const QString& text)
{
    bool ok = false;
    const qint32 v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

QString TrimField(const QString& text)
{
    return TrimBlanks(text);
}

bool IsValidName(const QString& name)
{
    // Any ".." is refused, even inside a name such as "a..b".
    if (TrimField(name).isEmpty() || name.contains('/') || name.contains('\\') || name.contains(".."))
        return false;
    for (const QChar c : name)
        if (c.unicode() < ' ' || c.unicode() == 0x7F)
            return false;
    return true;
}

// The empty path of a refused name is handled further on: Read reports Missing, CountDevices gives
// -1 and Write throws.
QString ProfilePath(const QString& placesDir, const QString& name)
{
    return IsValidName(name) ? placesDir + '/' + name + Extension() : QString();
}

TReadOutcome Read(const QString& path, TRemoteInfo& header, QList<TRemoteDeviceRow>& rows)
{
    TReadOutcome outcome;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return outcome;
    // From here on the file exists, so each early return means Failed; only a file that ends
    // exactly on a record boundary becomes Loaded.
    outcome.Result = TReadResult::Failed;
    QByteArray bytes;
    if (!ReadAll(path, &bytes) || !SignatureMatches(bytes) || bytes.size() < kHeadSize)
        return outcome;

    const quint8* p = UBytes(bytes);
    header.RetranslatorAddress = qint32(GetLe32(p + 12));
    header.SetSystemId(qint32(GetLe32(p + 16)));
    header.AccessCode = GetLe32(p + 20);
    header.RemoteAccessCode = GetLe32(p + 24);
    header.ObjectNumber = qint32(GetLe32(p + 28));
    header.LinkKind = qint32(GetLe32(p + 32));
    header.Port = qint32(GetLe32(p + 36));
    header.ConfiguratorAddress = qint32(GetLe32(p + 40));
    outcome.HeadRead = true;

    const bool udp = header.LinkKind == LinkUdp;
    // Rows are appended and the list is not cleared first. A file of 500 bytes yields two rows (44
    // + 2 * 206 = 456); the 44 bytes left over make the result Failed, with HeadRead true and both
    // rows kept.
    qsizetype at = kHeadSize;
    for (; at + kRecordSize <= bytes.size(); at += kRecordSize)
        rows.append(ParseRow(p + at, udp));
    if (at == bytes.size())
        outcome.Result = TReadResult::Loaded;  // no record cut short
    return outcome;
}

// Read tells the number format from the stored link kind, so udpNumbers must agree with
// header.LinkKind for the numbers to survive a round trip. Bytes that belong to no field are
// written as zeros.
QByteArray Build(const TRemoteInfo& header, const QList<TRemoteDeviceRow>& rows, bool udpNumbers)
{
    QByteArray bytes(kHeadSize, '\0');
    quint8* p = UBytes(bytes);
    std::memcpy(p + 2, kSignature, 6);
    PutLe32(p + 8, 0xFFFFFFFFu);
    PutLe32(p + 12, quint32(header.RetranslatorAddress));
    PutLe32(p + 16, quint32(header.SystemId()));
    PutLe32(p + 20, header.AccessCode);
    PutLe32(p + 24, header.RemoteAccessCode);
    PutLe32(p + 28, quint32(header.ObjectNumber));
    PutLe32(p + 32, quint32(header.LinkKind));
    PutLe32(p + 36, quint32(header.Port));
    PutLe32(p + 40, quint32(header.ConfiguratorAddress));

    for (const TRemoteDeviceRow& row : rows) {
        QByteArray record(kRecordSize, '\0');
        quint8* r = UBytes(record);
        const qint32 number = udpNumbers ? MacToNumber(row.NumberText) : DecimalOrZero(row.NumberText);
        PutLe32(r + kNumberAt, quint32(number));
        record.replace(kNameAt, kNameWidth, Field(row.Name, kNameWidth));
        PutLe32(r + kTypeAt, quint32(row.TypeIndex));
        record.replace(kDescriptionAt, kDescriptionWidth, Field(row.Description, kDescriptionWidth));
        PutLe32(r + kAccessCodeAt, row.AccessCode);
        PutLe32(r + kRemoteCodeAt, row.RemoteAccessCode);
        bytes.append(record);
    }
    return bytes;
}

void Write(const QString& path, const QByteArray& bytes)
{
    const QString failed = "Не удалось записать файл:" + path + "!";
    if (path.isEmpty())
        throw TProfileError(failed);
    // QSaveFile collects the data apart from the target and replaces it in commit; leaving by an
    // exception before that keeps the old profile.
    QSaveFile file(path);
    if (!OpenWholeFile(file))
        throw TProfileError(failed);
    // Profiles carry access codes: readable by their owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw TProfileError(failed);
}

// Whole division leaves out a record cut short: 500 bytes count as 2 devices, though Read calls
// that file Failed.
int CountDevices(const QString& path)
{
    QByteArray bytes;
    if (path.isEmpty() || !ReadAll(path, &bytes) || !SignatureMatches(bytes) || bytes.size() < kHeadSize)
        return -1;
    return int((bytes.size() - kHeadSize) / kRecordSize);
}

}  // namespace NetworkProfile
