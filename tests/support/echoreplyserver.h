#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// An HTTP server on loopback that answers its requests with the given bodies in turn (the
// last one for every request after), each of them with the request put in where it says:
// "@target@" the request target as sent, "@target-escaped@" the same with "&" written as
// "&amp;" as an HTML page has it, "@address@" the whole address as sent (with the
// Host header), "@decoded@" that address percent-decoded. So a test can play an error page
// or a service that quotes the request back. Runs in the test's own event loop.
class EchoReplyServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit EchoReplyServer(const QList<QByteArray> &bodies, int status = 200);
    quint16 serverPortNumber() const { return serverPort(); }

private:
    void answer();
    QByteArray reply(const QByteArray &head);

    QList<QByteArray> bodies;
    int status;
    int served = 0;
};
