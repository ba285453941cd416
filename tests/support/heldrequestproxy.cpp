/*
 * Relays HTTP between clients and one local server, stopping at a chosen request. Each client
 * socket gets its own upstream socket as a child, and both new client data and the finished
 * upstream connection call forward(), which keeps unsent bytes in a property of the client.
 * Replies flow back untouched. release() lifts the hold and runs forward() again for the open
 * pairs.
 */
#include "heldrequestproxy.h"

#include <QTcpSocket>

namespace {

const char pendingProperty[] = "pending";

} // namespace

HeldRequestProxy::HeldRequestProxy(quint16 targetPort, const QByteArray &heldPath)
    : targetPort(targetPort)
    , heldPath(heldPath)
{
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = nextPendingConnection())
            pass(client);
    });
}

QString HeldRequestProxy::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

void HeldRequestProxy::release()
{
    // Set before the loop, since forward() reads it and would stop at the held request again.
    released = true;
    for (QTcpSocket *client : findChildren<QTcpSocket *>(QStringLiteral("client"))) {
        if (auto *server = client->findChild<QTcpSocket *>(QStringLiteral("server")))
            forward(client, server);
    }
}

void HeldRequestProxy::pass(QTcpSocket *client)
{
    client->setObjectName(QStringLiteral("client"));
    client->setParent(this);
    auto *server = new QTcpSocket(client);
    server->setObjectName(QStringLiteral("server"));
    connect(client, &QTcpSocket::readyRead, this, [this, client, server] { forward(client, server); });
    // Sends on the requests that arrived before the upstream connection stood and were kept in the
    // property.
    connect(server, &QTcpSocket::connected, this, [this, client, server] { forward(client, server); });
    connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
    connect(server, &QTcpSocket::disconnected, client, [client, server] {
        // Passes on a last piece of the reply before closing.
        client->write(server->readAll());
        client->disconnectFromHost();
    });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    server->connectToHost(QHostAddress::LocalHost, targetPort);
}

// Requests without a body, as a download's are, go on one whole head at a time.
void HeldRequestProxy::forward(QTcpSocket *client, QTcpSocket *server)
{
    QByteArray pending = client->property(pendingProperty).toByteArray() + client->readAll();
    if (server->state() == QAbstractSocket::ConnectedState) {
        int end;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray requestLine = pending.left(pending.indexOf("\r\n"));
            // Whatever follows the held request on this connection waits as well, so the order is
            // kept. The target must match exactly, query included.
            if (!released && requestLine.split(' ').value(1) == heldPath)
                break;
            server->write(pending.left(end + 4));
            pending.remove(0, end + 4);
        }
    }
    client->setProperty(pendingProperty, pending);
}
