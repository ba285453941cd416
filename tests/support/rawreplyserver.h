#pragma once

#include <QByteArray>
#include <QTcpServer>

// An HTTP server on loopback that answers every request with the same bytes, status line and
// headers included, exactly as given: for headers no real server would send. Runs in the
// test's own event loop.
class RawReplyServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit RawReplyServer(const QByteArray &response);
    // "http://127.0.0.1:PORT"
    QString url() const;

private:
    void answer();

    QByteArray response;
};
