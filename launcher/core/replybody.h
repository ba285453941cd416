#pragma once

#include "contentdecoder.h"
#include "transferlimits.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QNetworkReply;
class QNetworkRequest;
class QSslError;
class QUrl;

// The body of one reply as the launcher takes it in: decoded here in small pieces, held to
// its size limit and deadline, given up when the server stalls, refused when it redirects.
// Each failure of the transfer writes exactly one log line with the address, and keeps a
// reason for the player: these, an error status and a network error (with the TLS
// handshake's reasons) are logged here; the owner then abandons the reply. A reply the owner
// aborts for a reason of its own is the owner's to log (see refuse()).
class ReplyBody : public QObject
{
    Q_OBJECT

public:
    // What every request of the launcher carries: no cookies either way, no redirect
    // followed, and compressed bodies asked for as Qt would, but handed over undecoded.
    static void prepare(QNetworkRequest &request);
    // The address as logged: without user, query and fragment, which can carry secrets.
    static QString loggedAddress(const QUrl &url);
    // "503 Service Unavailable": the status code and the server's reason phrase.
    static QString statusText(const QNetworkReply &reply);

    ReplyBody(QNetworkReply *reply, const SizeLimit &limit, QObject *parent = nullptr);

    // Appends what has arrived to `target`, decoded; a body without encoding is read straight
    // into it. False once the transfer has failed here.
    bool take(QByteArray &target);
    // For a reply that finished without an error: true when the whole body arrived, as long
    // as announced and to the end of its compressed stream; otherwise the transfer fails here.
    bool arrivedWhole();
    // Fails the transfer for what the owner found wrong with the answer: logs the address
    // followed by `what` and keeps `reason` for the player.
    void refuse(const QString &what, const QString &reason);
    // Why the transfer failed here, for the player; empty while it has not.
    const QString &failure() const;

signals:
    // The server stalled, passed the deadline or redirected: the owner abandons the reply.
    void givenUp();

private:
    void checkHead();
    void onFinished();
    void onSslErrors(const QList<QSslError> &errors);
    bool keepWithinLimit(qint64 size);
    void fail(const QString &logText, const QString &reason);
    void giveUp(const QString &what, const QString &reason);

    QNetworkReply *reply;
    const SizeLimit limit;
    ContentDecoder decoder;
    bool started = false;
    qint64 rawBytes = 0;
    qint64 decodedBytes = 0;
    qint64 stallMark = 0;
    QByteArray raw;
    QTimer stallTimer;
    QTimer deadlineTimer;
    QStringList handshakeErrors;
    QString failureText;
    bool lineWritten = false;
};
