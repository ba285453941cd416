#pragma once

#include <QString>
#include <QThread>

class QTcpServer;

// An HTTP server on loopback that answers GET requests with the files below a folder (404 for
// anything else), for tests that cannot start the reference server. It runs on a thread of
// its own, so a test may block while a program it started downloads.
class FolderHttpServer
{
public:
    explicit FolderHttpServer(const QString &folder);
    ~FolderHttpServer();

    // "http://127.0.0.1:<port>"; a request path is a path below the folder.
    QString url() const;

private:
    QThread thread;
    QTcpServer *server;
    quint16 port = 0;
};
