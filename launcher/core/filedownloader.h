#pragma once

#include "transferlimits.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class ReplyBody;

// One GET of one http or https URL, streamed to a file or collected in memory. Reports
// progress with the current speed and ends with `downloaded` exactly once, whatever the
// outcome. A stalled transfer, a body past its size limit and any other address fail with
// `downloadError`, like an unreachable server.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    // File mode: the body goes to outputPath; a failed transfer removes the partial file.
    FileDownloader(const QUrl &url, const QString &outputPath, QObject *parent = nullptr);
    // Memory mode: the body is kept in downloadedData(), up to the size limit.
    FileDownloader(const QUrl &url, const SizeLimit &limit, QObject *parent = nullptr);
    ~FileDownloader() override;

    const QByteArray &downloadedData() const;
    // Runs a nested event loop until the transfer has ended; returns at once if it has.
    void waitUntilDownloaded();

signals:
    void downloaded();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal, double speedMBps);
    void downloadError(QString errorString);

private slots:
    void onReadyRead();
    void onFinished();
    void onError(QNetworkReply::NetworkError code);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    static bool isDownloadAddress(const QUrl &url);
    void refuseAddress(const QUrl &url);
    void startDownload(const QUrl &url, const SizeLimit &limit);
    void drain();
    bool writeOut();
    void completeBody();
    void abandon(const QString &reason);
    void discardBody();
    void endTransfer();
    void reportDownloaded();

    QNetworkReply *reply = nullptr;
    std::unique_ptr<ReplyBody> body;
    QFile outputFile;
    QString outputPath;
    QByteArray writeBuffer;
    QString writeError;
    QElapsedTimer speedTimer;
    qint64 lastBytesReceived = 0;
    QByteArray memoryData;
    bool inMemory;
    bool replyFinished = false;
    bool ended = false;
    const int writeThreshold = 33554432;
    const int maxDownloadBufferSize = 52428800;
    const int bytesPerMegabyte = 1048576;
    const int readBufferSize = 8388608;
};

// The share received in whole percent, truncated; 0 while the size is unknown.
int downloadPercent(qint64 bytesReceived, qint64 bytesTotal);
// "50% | 3.1 MB/s": the percent, truncated, and the speed with one decimal.
QString formatDownloadProgress(qint64 bytesReceived, qint64 bytesTotal, double speedMBps);
