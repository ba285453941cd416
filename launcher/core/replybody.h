#pragma once

#include "contentdecoder.h"
#include "transferlimits.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;
class QNetworkRequest;

// The body of one reply as the launcher takes it in: decoded here in small pieces, held to
// its size limit, and given up when the server stalls. Each of these failures writes one
// log line and keeps a reason for the player; the owner then abandons the reply.
class ReplyBody : public QObject
{
    Q_OBJECT

public:
    // What every request of the launcher carries: no cookies either way, and compressed
    // bodies asked for as Qt would, but handed over undecoded.
    static void prepare(QNetworkRequest &request);
    // The address as logged: without user, query and fragment, which can carry secrets.
    static QString loggedAddress(const QUrl &url);

    ReplyBody(QNetworkReply *reply, const SizeLimit &limit, QObject *parent = nullptr);

    // Appends what has arrived to `target`, decoded; a body without encoding is read straight
    // into it. A compressed body without a size limit is taken a slice per call, so a small
    // body that inflates to gigabytes never holds the window, nor more than about 16 MiB:
    // call again while hasWaitingBytes(). False once the transfer has failed here.
    bool take(QByteArray &target);
    bool hasWaitingBytes() const;
    // For a reply that finished without an error: true when the whole body arrived, as long
    // as announced and to the end of its compressed stream.
    bool isWhole() const;
    // Why the transfer failed here, for the player; empty while it has not.
    const QString &failure() const;

signals:
    // The server sent too little for too long: the owner abandons the reply.
    void stalled();

private:
    bool keepWithinLimit(qint64 size);
    void fail(const QString &logText, const QString &reason);
    void onStallTimeout();

    QNetworkReply *reply;
    const SizeLimit limit;
    ContentDecoder decoder;
    bool started = false;
    qint64 rawBytes = 0;
    qint64 decodedBytes = 0;
    qint64 stallMark = 0;
    QByteArray raw;
    QTimer stallTimer;
    QString failureText;
};
