#include "ping.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>

int pingHost(const QString &dottedAddress, quint16, int timeoutMs)
{
    // Four decimal parts and nothing else: inet_addr would read " " as 0.0.0.0 and
    // "127.0.0.1 junk" or "127.1" as 127.0.0.1, and ping an address the server never gave.
    IN_ADDR address{};
    if (inet_pton(AF_INET, dottedAddress.toLatin1().constData(), &address) != 1)
        return -1;
    HANDLE icmp = IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE)
        return -1;
    char data[32] = "Data Buffer";
    alignas(ICMP_ECHO_REPLY) char replyBuffer[sizeof(ICMP_ECHO_REPLY) + sizeof(data)];
    const DWORD replies = IcmpSendEcho(icmp, address.S_un.S_addr, data, sizeof(data), nullptr, replyBuffer,
                                       sizeof(replyBuffer), DWORD(timeoutMs));
    // A router's "unreachable" comes back as a reply too, with its own status: not an answer.
    const auto *reply = reinterpret_cast<const ICMP_ECHO_REPLY *>(replyBuffer);
    const int roundTrip = replies > 0 && reply->Status == IP_SUCCESS ? int(reply->RoundTripTime) : -1;
    IcmpCloseHandle(icmp);
    return roundTrip;
}
