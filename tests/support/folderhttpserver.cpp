/*
 * Serves a folder over HTTP from a separate thread. The constructor moves the QTcpServer there and
 * has it listen; from then on accepting, reading files and replying happen on that thread. The
 * caller's side reads only `port`, which is set before the constructor returns, so url() needs no
 * lock.
 */
#include "folderhttpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {

QByteArray replyTo(const QByteArray &requestLine, const QDir &folder)
{
    const QList<QByteArray> parts = requestLine.split(' ');
    // Another method or a malformed line leaves the path empty, which fails the leading slash test
    // below and ends in the 404.
    const QString path = parts.size() == 3 && parts[0] == "GET" ? QUrl::fromPercentEncoding(parts[1]) : QString();
    const QString file = folder.filePath(path.mid(1));
    QFile content(file);
    const bool inside = path.startsWith(QLatin1Char('/'))
                        && !path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
    if (!inside || !QFileInfo(file).isFile() || !content.open(QIODevice::ReadOnly))
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const QByteArray body = content.readAll();
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void answer(QTcpServer *server, const QDir &folder)
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, folder] {
            if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
                return;
            const QByteArray request = socket->readAll();
            socket->write(replyTo(request.left(request.indexOf("\r\n")), folder));
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

} // namespace

FolderHttpServer::FolderHttpServer(const QString &folder)
    : server(new QTcpServer)
{
    server->moveToThread(&thread);
    // The server belongs to that thread, so it is deleted there; Qt still runs deferred deletes as
    // a thread finishes.
    QObject::connect(&thread, &QThread::finished, server, &QObject::deleteLater);
    // Must come before the blocking call below, which would wait forever on a thread that does not
    // run.
    thread.start();
    const QDir root(folder);
    // Listening makes the socket's notifiers, which belong to the server's own thread.
    QMetaObject::invokeMethod(
        server,
        [this, root] {
            QObject::connect(server, &QTcpServer::newConnection, server, [this, root] { answer(server, root); });
            // When listening fails, `port` stays 0 and url() ends in ":0".
            if (server->listen(QHostAddress::LocalHost))
                port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

FolderHttpServer::~FolderHttpServer()
{
    // A QThread must not be destroyed while it runs, hence the wait.
    thread.quit();
    thread.wait();
}

QString FolderHttpServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}
