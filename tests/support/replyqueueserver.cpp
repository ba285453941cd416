/*
 * Listens on a free loopback port and answers each connection once from a queue filled at
 * construction. answer() sets up the handling of a connection; the reply goes out later, when the
 * whole request head has arrived, so the event loop must run.
 */
#include "replyqueueserver.h"

#include <QTcpSocket>

ReplyQueueServer::ReplyQueueServer(const QList<QByteArray> &replies)
{
    for (const QByteArray &reply : replies)
        this->replies.enqueue(reply);
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, &ReplyQueueServer::answer);
}

QString ReplyQueueServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

QByteArray ReplyQueueServer::requestHeader(int index, const QByteArray &name) const
{
    // An index out of range gives an empty request and so an empty result. Splitting at the line
    // feed leaves a carriage return on each line, which trimmed() removes.
    for (const QByteArray &line : requests.value(index).split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

void ReplyQueueServer::answer()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // Peeking leaves the bytes in the socket, so a head that arrives in pieces is seen
            // from its start each time.
            const QByteArray head = socket->peek(1 << 16);
            // More data, such as a request body, can signal readyRead again; the mark keeps it
            // from taking a second reply.
            if (socket->property("answered").toBool() || !head.contains("\r\n\r\n"))
                return;
            socket->setProperty("answered", true);
            requests.append(head.left(head.indexOf("\r\n\r\n")));
            socket->write(replies.isEmpty() ? httpReply("HTTP/1.1 500 Internal Server Error", {}, {}) : replies.dequeue());
            socket->disconnectFromHost();
        });
    }
}

QByteArray httpReply(const QByteArray &statusLine, const QByteArray &headers, const QByteArray &body, qint64 announced)
{
    return statusLine + "\r\n" + headers + "Content-Length: " + QByteArray::number(announced < 0 ? body.size() : announced)
           + "\r\nConnection: close\r\n\r\n" + body;
}
