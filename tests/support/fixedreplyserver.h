#pragma once

#include <QByteArray>
#include <QTcpServer>

// An HTTP server on loopback that answers every request with one fixed reply, for bodies
// that no real service would send. Runs in the test's own event loop.
class FixedReplyServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit FixedReplyServer(const QByteArray &body, int status = 200);
    quint16 serverPortNumber() const { return serverPort(); }

private:
    void answer();

    QByteArray reply;
};
