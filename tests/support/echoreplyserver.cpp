/*
 * Serves scripted HTTP replies that quote the request. A connection collects bytes until its
 * request is complete, then reply() picks a body and fills in its placeholders, and the socket
 * closes. The `served` counter is shared by all connections, so the order in which requests
 * complete decides which body each one gets.
 */
#include "echoreplyserver.h"

#include <QTcpSocket>
#include <QUrl>

#include <algorithm>

namespace {

// Ignores case and returns the first match, trimmed of the "\r" that splitting at "\n" leaves. A
// missing header gives an empty value, so a request without Content-Length counts as 0 bytes of
// body.
QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}

} // namespace

EchoReplyServer::EchoReplyServer(const QList<QByteArray> &bodies, int status)
    : bodies(bodies)
    , status(status)
{
    connect(this, &QTcpServer::newConnection, this, &EchoReplyServer::answer);
    listen(QHostAddress::LocalHost);
}

QByteArray EchoReplyServer::reply(const QByteArray &head)
{
    const QByteArray target = head.left(head.indexOf('\n')).trimmed().split(' ').value(1);
    const QByteArray host = headerValue(head, "Host");
    const QByteArray address = "http://" + host + target;
    // With two bodies, requests get index 0, 1, 1 and so on; an empty list gives index -1, for
    // which value() returns an empty body.
    QByteArray body = bodies.value(std::min(served, int(bodies.size()) - 1));
    ++served;
    body.replace("@target-escaped@", QByteArray(target).replace("&", "&amp;"))
        .replace("@target@", target)
        .replace("@address@", address)
        .replace("@decoded@", QUrl::fromPercentEncoding(address).toUtf8());
    return "HTTP/1.1 " + QByteArray::number(status) + " Echo\r\nContent-Type: text/html\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void EchoReplyServer::answer()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // Answered once the whole request is in, so no part of it arrives after the close.
            const QByteArray seen = socket->peek(socket->bytesAvailable());
            const int headEnd = seen.indexOf("\r\n\r\n");
            if (headEnd == -1)
                return;
            const QByteArray head = seen.left(headEnd);
            // The 4 is the blank line: a head of 100 bytes announcing 20 needs 124. Until then
            // peek() leaves the bytes for the next readyRead.
            if (seen.size() < headEnd + 4 + headerValue(head, "Content-Length").toInt())
                return;
            socket->readAll();
            socket->write(reply(head));
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
