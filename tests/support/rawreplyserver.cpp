#include "rawreplyserver.h"

#include <QTcpSocket>

RawReplyServer::RawReplyServer(const QByteArray &response)
    : response(response)
{
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, &RawReplyServer::answer);
}

QString RawReplyServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

void RawReplyServer::answer()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // Answered once the request's head is in; its body, if any, is not waited for.
            if (!socket->property("answered").toBool() && socket->peek(1 << 16).contains("\r\n\r\n")) {
                socket->setProperty("answered", true);
                socket->write(response);
                socket->disconnectFromHost();
            }
        });
    }
}
