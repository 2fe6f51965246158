// The relay family's configuration file body, behind the 16-byte header:
//
//   block (B bytes), marker, route count r (signed 32), object count o
//   (signed 32), r routes of 12 bytes in key order, o objects of 4 bytes in
//   address order, and with marker 0x22 the receiver of each route (16 bits,
//   in the same order); then, unscrambled, the 77-byte identity record.
//
// The body is scrambled as floor(length / 2) words.  Files with the marker
// 0x21 carry no receivers: their routes are keyed by their own address and
// priority.  Alternative routes need their receiver, so files are written
// with 0x22; a reader that does not know the receivers still finds every
// record where it expects it.

#include "models/relay/RelayPage.h"

#include "app/engine/SessionEngine.h"
#include "protocol/Bytes.h"
#include "protocol/Records.h"
#include "protocol/Scrambler.h"

#include <QFileDevice>
#include <QIODevice>
#include <QSaveFile>
#include <cstring>

namespace {
constexpr quint8 kMarkerWithoutReceivers = 0x21;
constexpr quint8 kMarkerWithReceivers = 0x22;
constexpr int kCountsSize = 9;  // marker and the two counts

void AppendLe32(std::vector<quint8>& body, qint32 value)
{
    quint8 b[4];
    PutLe32(b, quint32(value));
    body.insert(body.end(), b, b + 4);
}
}  // namespace

void TRelayPage::SaveToFile(const QString& fileName)
{
    const QString failed = "Не удалось записать конфигурацию в файл:\n'" + fileName + "'!";
    // What is saved must load again.
    if (int(Routes.size()) > kFileMaxRoutes || int(LocalObjects.size()) > kFileMaxObjects)
        throw TFileError(failed + "\nВ файл помещается не более " + QString::number(kFileMaxRoutes) +
                         " маршрутов и " + QString::number(kFileMaxObjects) + " локальных объектов.");

    std::vector<quint8> body = ConfigBlock;
    body.push_back(kMarkerWithReceivers);
    AppendLe32(body, qint32(Routes.size()));
    AppendLe32(body, qint32(LocalObjects.size()));
    for (const auto& [key, route] : Routes)
        body.insert(body.end(), route.Bytes.begin(), route.Bytes.end());
    for (const auto& [address, object] : LocalObjects)
        body.insert(body.end(), object.Bytes.begin(), object.Bytes.end());
    for (const auto& [key, route] : Routes) {
        body.push_back(quint8(key & 0xFF));
        body.push_back(quint8((key >> 8) & 0x0F));
    }
    SaveConfigFile(fileName, std::move(body));
}

void TRelayPage::LoadFromStream(QIODevice& stream, bool, quint16 seed)
{
    const QByteArray rest = stream.readAll();
    const int blockSize = int(ConfigBlock.size());
    if (rest.size() < DeviceInfoRecord::Size)
        throw TFileError("BadFormat5");
    const int bodySize = int(rest.size()) - DeviceInfoRecord::Size;
    if (bodySize < blockSize + kCountsSize)
        throw TFileError("BadFormat4");
    std::vector<quint8> body(UBytes(rest), UBytes(rest) + bodySize);
    TScrambler scrambler;
    scrambler.ScramblerAddend = TScrambler::AddendFor(TScrambler::kFileFactor);
    scrambler.ScrambleWithSeed(seed, body.data(), unsigned(body.size() / 2));

    const quint8 marker = body[size_t(blockSize)];
    const qint32 routeCount = qint32(GetLe32(&body[size_t(blockSize + 1)]));
    const qint32 objectCount = qint32(GetLe32(&body[size_t(blockSize + 5)]));
    if (objectCount > kFileMaxObjects || routeCount > kFileMaxRoutes)
        throw TFileError("BadFormat4");
    const int r = qMax(0, routeCount);
    const int o = qMax(0, objectCount);
    const bool receivers = marker == kMarkerWithReceivers;
    const int needed = blockSize + kCountsSize + r * TRouteRecord::Size + o * TLocalObjectRecord::Size +
                       (receivers ? 2 * r : 0);
    if (bodySize < needed)
        throw TFileError("BadFormat4");

    // Built aside: the page changes only when the whole file has been read.
    std::map<RouteKey, TRouteRecord> routes;
    std::map<qint32, TLocalObjectRecord> objects;
    const quint8* p = body.data() + blockSize + kCountsSize;
    const quint8* receiverWords = p + r * TRouteRecord::Size + o * TLocalObjectRecord::Size;
    for (int i = 0; i < r; ++i, p += TRouteRecord::Size) {
        TRouteRecord route;
        std::memcpy(route.Bytes.data(), p, TRouteRecord::Size);
        const RouteView view{p};
        const int receiver = receivers ? (GetLe16(receiverWords + 2 * i) & 0xFFF) : view.Address();
        routes.emplace(PackNodeAddress(quint32(receiver), quint32(view.Priority())), route);
    }
    for (int i = 0; i < o; ++i, p += TLocalObjectRecord::Size) {
        TLocalObjectRecord object;
        std::memcpy(object.Bytes.data(), p, TLocalObjectRecord::Size);
        objects.emplace(ObjectView{p}.Address(), object);
    }

    // Editors hold pointers into the block: it is overwritten, never replaced.
    std::memcpy(ConfigBlock.data(), body.data(), size_t(blockSize));
    Routes = std::move(routes);
    LocalObjects = std::move(objects);
    // The file's tables are the configuration: nothing in them was refused.
    PendingTableChanges.Clear();
    std::memcpy(main_->DeviceInfo.Data(), UBytes(rest) + bodySize, DeviceInfoRecord::Size);
    DeviceInfo = main_->DeviceInfo;
}
