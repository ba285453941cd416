#pragma once

#include <QByteArray>
#include <QTcpServer>

class QTcpSocket;

// A pass-through on loopback to a server on another port that holds back every request for
// one path until release(), connections kept alive included, so a test can have a transfer
// start no sooner than the moment it stands for. Runs in the test's own event loop.
class HeldRequestProxy : public QTcpServer
{
    Q_OBJECT

public:
    HeldRequestProxy(quint16 targetPort, const QByteArray &heldPath);
    // "http://127.0.0.1:PORT"
    QString url() const;
    void release();

private:
    void pass(QTcpSocket *client);
    void forward(QTcpSocket *client, QTcpSocket *server);

    const quint16 targetPort;
    const QByteArray heldPath;
    bool released = false;
};
