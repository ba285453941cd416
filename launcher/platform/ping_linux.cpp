/*
 * Times a round trip to an IPv4 host by the first means the system grants: a datagram ICMP socket,
 * a raw ICMP socket, or a TCP connect. Only a failure to open a socket moves on to the next means;
 * once an ICMP socket is open, its result is final, so a silent host gives -1 without a TCP
 * attempt. Sockets are closed by their Socket owner on each way out.
 */
#include "ping.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int payloadSize = 32;

// Owns a descriptor, which may be negative when opening failed. Copying is barred because two
// owners would close the same number twice.
class Socket
{
public:
    explicit Socket(int fd) : fd(fd) {}
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    const int fd;
};

// Ones' complement sum of big-endian 16-bit words, with an odd last byte taken as the high half.
// The bytes FF FF 00 02 add up to 0x10001, the carry folds back to give 0x0002, and the result is
// 0xFFFD.
quint16 checksum(const unsigned char *data, size_t length)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i] << 8 | data[i + 1]);
    if (length % 2)
        sum += quint32(data[length - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

// Held at zero, because poll takes a negative timeout as waiting without end.
int remainingMs(const QElapsedTimer &timer, int timeoutMs)
{
    return qMax(0, timeoutMs - int(timer.elapsed()));
}

// Echo with the 32-byte payload "Data Buffer" and zeros. A datagram socket gets the ICMP
// message alone; a raw socket gets the IP header in front of it.
int icmpEcho(int fd, bool raw, const sockaddr_in &target, int timeoutMs)
{
    unsigned char packet[sizeof(icmphdr) + payloadSize] = {};
    auto *header = reinterpret_cast<icmphdr *>(packet);
    header->type = ICMP_ECHO;
    const quint16 identifier = quint16(::getpid());
    header->un.echo.id = htons(identifier);
    header->un.echo.sequence = htons(1);
    std::memcpy(packet + sizeof(icmphdr), "Data Buffer", 11);
    // Taken last, over the finished message, while the checksum field is still zero.
    const quint16 sum = checksum(packet, sizeof(packet));
    header->checksum = htons(sum);

    QElapsedTimer timer;
    timer.start();
    if (::sendto(fd, packet, sizeof(packet), 0, reinterpret_cast<const sockaddr *>(&target), sizeof(target)) < 0)
        return -1;
    while (remainingMs(timer, timeoutMs) > 0) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, remainingMs(timer, timeoutMs)) <= 0)
            return -1;
        unsigned char reply[1500];
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t received = ::recvfrom(fd, reply, sizeof(reply), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        // A packet from another host is skipped, and the loop waits on with whatever is left of
        // the timeout.
        if (received <= 0 || from.sin_addr.s_addr != target.sin_addr.s_addr)
            continue;
        size_t offset = 0;
        // The header length counts 32-bit words: 5 means 20 bytes, so with the 8-byte ICMP header
        // at least 28 bytes must have arrived.
        if (raw)
            offset = size_t(reinterpret_cast<const iphdr *>(reply)->ihl) * 4;
        if (size_t(received) < offset + sizeof(icmphdr))
            continue;
        const auto *answer = reinterpret_cast<const icmphdr *>(reply + offset);
        // Datagram sockets rewrite the identifier, so only a raw socket can check it.
        if (answer->type == ICMP_ECHOREPLY && (!raw || ntohs(answer->un.echo.id) == identifier))
            return int(timer.elapsed());
    }
    return -1;
}

int tcpConnectTime(const sockaddr_in &target, quint16 port, int timeoutMs)
{
    if (port == 0)
        return -1;
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd < 0)
        return -1;
    sockaddr_in address = target;
    address.sin_port = htons(port);
    QElapsedTimer timer;
    timer.start();
    // The socket does not block, so a connect under way reports EINPROGRESS and poll does the
    // waiting.
    if (::connect(socket.fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) < 0 && errno != EINPROGRESS)
        return -1;
    pollfd waiting{socket.fd, POLLOUT, 0};
    if (::poll(&waiting, 1, timeoutMs) <= 0)
        return -1;
    // A failed connect makes the socket ready as well; only SO_ERROR tells the two apart, so a
    // refused port gives -1.
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error != 0)
        return -1;
    return int(timer.elapsed());
}

} // namespace

int pingHost(const QString &dottedAddress, quint16 fallbackPort, int timeoutMs)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (::inet_pton(AF_INET, dottedAddress.toLatin1().constData(), &target.sin_addr) != 1)
        return -1;

    Socket datagram(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (datagram.fd >= 0)
        return icmpEcho(datagram.fd, false, target, timeoutMs);
    Socket raw(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (raw.fd >= 0)
        return icmpEcho(raw.fd, true, target, timeoutMs);
    return tcpConnectTime(target, fallbackPort, timeoutMs);
}
