#include "ping.h"

#include <winsock2.h>
#include <iphlpapi.h>
#include <icmpapi.h>

int pingHost(const QString &dottedAddress, quint16, int timeoutMs)
{
    const unsigned long address = inet_addr(dottedAddress.toLatin1().constData());
    if (address == INADDR_NONE)
        return -1;
    HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE)
        return -1;
    char data[32] = "Data Buffer";
    char replyBuffer[sizeof(ICMP_ECHO_REPLY) + sizeof(data)];
    const DWORD replies = IcmpSendEcho(icmp, address, data, sizeof(data), nullptr, replyBuffer, sizeof(replyBuffer),
                                       DWORD(timeoutMs));
    const int roundTrip = replies > 0 ? int(reinterpret_cast<ICMP_ECHO_REPLY *>(replyBuffer)->RoundTripTime) : -1;
    IcmpCloseHandle(icmp);
    return roundTrip;
}
