#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkReply;

// One GET into memory, started at construction. `downloaded` comes once, whatever the
// outcome; errorString() tells a failed transfer from a good one.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    FileDownloader(const QUrl &url, QObject *parent);

    QByteArray downloadedData() const;
    // Empty after a complete HTTP 200 reply; otherwise why the transfer failed.
    QString errorString() const;

    qint64 received = 0;
    qint64 total = -1;

signals:
    void downloaded();
    void progress();

private slots:
    void fileDownloaded(QNetworkReply *pReply);
    void downloadProgress(qlonglong ist, qlonglong max);

private:
    QNetworkAccessManager manager;
    QByteArray data;
    QString failure;
};
