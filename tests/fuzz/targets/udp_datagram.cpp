// Datagrams of the Ethernet-RS485 module: search answers and responses.
#include "fuzz/FuzzTarget.h"
#include "link/UDPComp.h"
#include "protocol/Records.h"

#include <QHostAddress>

FYX_FUZZ_TARGET(udp_datagram)
{
    static DeviceInfoRecord info;
    TUDPComp udp(0, &info);
    const QByteArray datagram(reinterpret_cast<const char*>(data), int(size));
    udp.TakeDatagram(datagram, QHostAddress(QHostAddress::LocalHost));
    udp.DecodeResponse(datagram);
    return 0;
}
