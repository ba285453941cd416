#pragma once

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QTcpServer>

// An HTTP server on loopback that answers each request with the next reply of a queue, given
// whole (status line, headers and body) and sent as it stands, then closes the connection; a
// reply whose body is shorter than its Content-Length is a cut. It keeps each request's head.
// For the answers a resuming download must cope with, in the order a test sets. Runs in the
// test's own event loop; with the queue empty it answers 500.
class ReplyQueueServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit ReplyQueueServer(const QList<QByteArray> &replies);
    // "http://127.0.0.1:PORT"
    QString url() const;
    // The value of a header in the request numbered `index` (from 0); empty when it has none.
    QByteArray requestHeader(int index, const QByteArray &name) const;

    QList<QByteArray> requests;

private:
    void answer();

    QQueue<QByteArray> replies;
};

// A reply head and body for the queue; Content-Length is the body's unless `announced` is given.
QByteArray httpReply(const QByteArray &statusLine, const QByteArray &headers, const QByteArray &body,
                     qint64 announced = -1);
