/*
 * Builds one HTTP reply up front and sends it on each connection once a full request head has come
 * in.
 */
#include "fixedreplyserver.h"

#include <QTcpSocket>

FixedReplyServer::FixedReplyServer(const QByteArray &body, int status)
{
    reply = "HTTP/1.1 " + QByteArray::number(status) + " Fixed\r\nContent-Type: text/plain\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    connect(this, &QTcpServer::newConnection, this, &FixedReplyServer::answer);
    listen(QHostAddress::LocalHost);
}

void FixedReplyServer::answer()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // The request is read only as far as its header; its content does not matter.
            if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
                return;
            socket->readAll();
            socket->write(reply);
            // Closes only after the written reply has gone out, as its "Connection: close"
            // announces.
            socket->disconnectFromHost();
        });
        // Sockets would otherwise pile up as children of the server until it is destroyed.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
