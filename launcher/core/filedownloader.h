#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

// One GET of one URL, streamed to a file or collected in memory. Reports progress with
// the current speed and ends with `downloaded` exactly once, whatever the outcome.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    // File mode: the body goes to outputPath; a failed transfer removes the partial file.
    FileDownloader(const QUrl &url, const QString &outputPath, QObject *parent = nullptr);
    // Memory mode: the body is kept in downloadedData().
    explicit FileDownloader(const QUrl &url, QObject *parent = nullptr);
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
    void startDownload(const QUrl &url);
    void reportDownloaded();
    void appendAvailable();
    bool writeOut();
    bool bodyIsComplete(qint64 received) const;
    void failTransfer(const QString &reason);
    void discardBody();

    QNetworkReply *reply = nullptr;
    QFile outputFile;
    QString outputPath;
    QByteArray writeBuffer;
    QString writeError;
    qint64 receivedBytes = 0;
    QElapsedTimer speedTimer;
    qint64 lastBytesReceived = 0;
    QByteArray memoryData;
    bool inMemory;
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
