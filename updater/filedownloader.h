#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

// One GET, started at construction, into memory or, written as it arrives, into a file, so a
// big archive is never held in memory. A body above `limit` bytes, an address other than http
// or https, or a server that sends less than a trickle for a while ends it as a failure.
// `downloaded` comes once, whatever the outcome; errorString() tells a failed transfer from a
// good one.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    // Into memory: downloadedData() holds the body.
    FileDownloader(const QUrl &url, qint64 limit, QObject *parent);
    // Into the file at filePath, replaced (a symbolic link there is replaced, never followed).
    FileDownloader(const QUrl &url, const QString &filePath, qint64 limit, QObject *parent);
    ~FileDownloader() override;

    QByteArray downloadedData() const;
    // Empty after a complete HTTP 200 reply; otherwise why the transfer failed.
    QString errorString() const;
    // True when the failure was writing the file, not the transfer.
    bool writeFailed() const { return fileFailed; }
    // True when the server sent, or announced, more than the limit.
    bool exceededLimit() const { return overLimit; }
    // Of the whole body, taken as it arrived.
    qint64 bodyBytes() const { return bodySize; }
    QByteArray bodySha256() const { return bodyHash.result(); }

    qint64 received = 0;
    qint64 total = -1;

signals:
    void downloaded();
    void progress();

private slots:
    void fileDownloaded(QNetworkReply *pReply);
    void downloadProgress(qlonglong ist, qlonglong max);

private:
    void start(const QUrl &url);
    void takeBody();
    void checkAnnouncedSize();
    void checkTrickle();
    void stop(const QString &reason);

    QNetworkAccessManager manager;
    QNetworkReply *reply = nullptr;
    QByteArray data;
    QFile file;
    const qint64 limit;
    qint64 bodySize = 0;
    qint64 trickleMark = 0;
    QElapsedTimer sinceTrickle;
    QTimer trickleCheck;
    QCryptographicHash bodyHash{QCryptographicHash::Sha256};
    QString failure;
    bool fileFailed = false;
    bool overLimit = false;
};
