#pragma once
// Network profiles: one file per network in the places folder, named after
// the network with the extension ".rmt2".  A 44-byte head (two zero bytes,
// "VCFGOB", -1, then eight 32-bit fields of the network) is followed by one
// 206-byte record per device.  Integers are little-endian, texts code page
// 1251 padded with blanks.

#include "protocol/Records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A profile that could not be written (or must not be overwritten).
class TProfileError : public std::runtime_error
{
public:
    explicit TProfileError(const QString& text) : std::runtime_error(text.toStdString()), Text(text) {}
    QString Text;
};

// One device of a network's list.
struct TRemoteDeviceRow
{
    QString NumberText;  // the number in decimal; on a UDP network the hardware address
    QString Name;
    quint32 AccessCode = 0;
    QString TypeName;
    qint32 TypeIndex = 0;
    QString Description;
    quint32 RemoteAccessCode = 0;
};

namespace NetworkProfile {

constexpr int kHeadSize = 44;
constexpr int kRecordSize = 206;
constexpr int kNameWidth = 30;
constexpr int kDescriptionWidth = 128;
// Larger files are not profiles; they are refused unread.
constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

QString Extension();  // ".rmt2"
// The built-in profile of a direct COM connection and its head.
QString BuiltInName();
TRemoteInfo BuiltInHeader();
// The defaults of a new network.
constexpr qint32 kDefaultConfiguratorAddress = 4095;
constexpr qint32 kDefaultSystemId = 55483;
// The codes a new network starts with: the settings "Config/DefaultAccessCode"
// and "Config/DefaultRemoteAccessCode", 65803 and 218046937 when unset.
quint32 DefaultAccessCode();
quint32 DefaultRemoteAccessCode();
constexpr qint32 kDefaultIpPort = 1086;
constexpr qint32 kUdpPort = 41973;

// The device type names of remote device lists by index.
const QStringList& RemoteDeviceTypeNames();
// The type of every device of a UDP network (stored with index 0).
QString EthernetTypeName();
// The type of the devices added automatically from a search.
QString SearchedTypeName();
// The type name of a stored index: "?" outside the list.
QString TypeNameOf(qint32 index);

// The first three octets of the Ethernet-RS485 modules' hardware addresses,
// with the trailing colon (setting "Config/HardwareAddressPrefix").
QString HardwareAddressPrefix();
// The prefix followed by the three low octets of the number.
QString NumberToMac(qint64 number);
// The number carried by a hardware-address text; 0 without the prefix.
qint32 MacToNumber(const QString& text);

// A text read as a decimal integer, 0 when it is not one.
qint32 DecimalOrZero(const QString& text);
// Trims blanks and control characters at both ends.
QString TrimField(const QString& text);

// A profile name is a file name inside the places folder: not blank, no path
// separators, no "..", no control characters.
bool IsValidName(const QString& name);
// placesDir + "/" + name + ".rmt2"; empty for a name that is not valid.
QString ProfilePath(const QString& placesDir, const QString& name);

enum class TReadResult { Missing, Loaded, Failed };

struct TReadOutcome
{
    TReadResult Result = TReadResult::Missing;
    bool HeadRead = false;  // the network fields were read into the header
};

// Reads a profile file.  The network fields go into header only when the
// whole head was read; rows receives the devices read before any failure.
TReadOutcome Read(const QString& path, TRemoteInfo& header, QList<TRemoteDeviceRow>& rows);
// The bytes of a profile file; numbers of rows are hardware addresses when
// udpNumbers is set.
QByteArray Build(const TRemoteInfo& header, const QList<TRemoteDeviceRow>& rows, bool udpNumbers);
// Writes the file whole (or not at all), readable by its owner only.
// Throws TProfileError.
void Write(const QString& path, const QByteArray& bytes);
// The number of whole device records; -1 when the file is missing, shorter
// than its head or foreign.
int CountDevices(const QString& path);

}  // namespace NetworkProfile
