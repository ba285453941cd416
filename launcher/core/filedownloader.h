#pragma once

#include "byterange.h"
#include "resumerecord.h"
#include "transferlimits.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class DiskWriter;
class ReplyBody;

// One GET of one http or https URL, streamed to a file or collected in memory. Reports
// progress with the current speed and ends with `downloaded` exactly once, whatever the
// outcome. A stalled transfer, a body past its size limit and any other address fail with
// `downloadError`, like an unreachable server. Files are written on a thread of their own.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    enum ResumeMode { Resumable };

    // File mode: the body goes to outputPath; a failed transfer removes the partial file.
    FileDownloader(const QUrl &url, const QString &outputPath, QObject *parent = nullptr);
    // Resumable file mode: what arrived stays at outputPath when the transfer fails, with a
    // record of the file's version beside it, and a later downloader of the same URL and path
    // asks only for the rest of that version (Range, If-Range) and appends it. When the server
    // sends the whole file instead, or cannot send that rest, the file is written anew.
    // Progress counts the whole file. Success removes the record.
    FileDownloader(const QUrl &url, const QString &outputPath, ResumeMode, QObject *parent = nullptr);
    // Memory mode: the body is kept in downloadedData(), up to the size limit.
    FileDownloader(const QUrl &url, const SizeLimit &limit, QObject *parent = nullptr);
    // Memory mode for one part of the body; `range` is a Range header value (byterange.h).
    // Any answer but a part fails the transfer.
    FileDownloader(const QUrl &url, const QByteArray &range, const SizeLimit &limit, QObject *parent = nullptr);
    ~FileDownloader() override;

    const QByteArray &downloadedData() const;
    // The part that a part request received.
    const ContentRange &receivedRange() const;
    // Resumable mode: whether the rest of an earlier transfer was asked for, and how many of
    // its bytes were kept (0 when the file is written anew), known from responseStarted on.
    bool resumeAsked() const;
    qint64 bytesKept() const;
    // Only http and https are fetched; any other address is refused with a log line.
    static bool isDownloadAddress(const QUrl &url);
    // Resumable mode, once ended: whether a next attempt can go on from what arrived.
    bool canResume() const;
    // File modes, once failed: whether the disk (or the user's quota) ran out of room.
    bool failedForRoom() const;
    // Once ended, whose fault a failure was: the server's (an error status, a refused or
    // broken answer, no answer at all), a full disk, or a file that could not be written.
    enum class Failure { None, Server, Room, Folder };
    Failure failure() const;
    // Runs a nested event loop until the transfer has ended; returns at once if it has.
    void waitUntilDownloaded();

public slots:
    // Ends a running transfer as failed, with `reason` as its error text.
    void cancel(const QString &reason);

signals:
    void downloaded();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal, double speedMBps);
    void downloadError(QString errorString);
    // The server has answered and nothing of the body has been taken yet. bytesTotal is the
    // whole file's size, -1 when not told. A handler may cancel() the transfer.
    void responseStarted(qint64 bytesTotal);

private slots:
    void onReadyRead();
    void onFinished();
    void onError(QNetworkReply::NetworkError code);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    void openOutput(bool resumable);
    void refuseAddress(const QUrl &url);
    void startDownload();
    bool takeHead();
    bool takePartHead(int status);
    bool takeResumableHead(int status);
    bool asksForStoredBytes() const;
    void refusePart();
    static bool isErrorStatus(int status);
    void refuseErrorStatus();
    void startOver();
    void drain();
    void handOff();
    void completeBody();
    void abandon(const QString &reason);
    void closeAfterFailure();
    void onWriterProgress();
    void endTransfer();
    void reportDownloaded();

    const QUrl url;
    QNetworkReply *reply = nullptr;
    std::unique_ptr<ReplyBody> body;
    std::unique_ptr<DiskWriter> writer;
    QString outputPath;
    QByteArray writeBuffer;
    QElapsedTimer speedTimer;
    qint64 lastBytesReceived = 0;
    QByteArray memoryData;
    const bool inMemory;
    const SizeLimit limit;
    QByteArray partAsked;
    ContentRange part;
    bool resumable = false;
    FileVersion storedVersion;
    qint64 resumeOffset = 0;
    qint64 kept = 0;
    qint64 bytesOnDisk = 0;
    bool headTaken = false;
    bool replyFinished = false;
    bool closing = false;
    bool succeeded = false;
    bool roomRanOut = false;
    bool folderFault = false;
    bool ended = false;
    // Bytes handed to the writer and not yet written, or being gathered, before more are taken
    // in. With one arrival past it and a spare buffer, at most about 28 MiB plus one arrival
    // wait between the network and the disk.
    const int writeQueueLimit = 16777216;
    // Bytes gathered before they go to the writer.
    const int writePiece = 4194304;
    const int maxDownloadBufferSize = 52428800;
    const int bytesPerMegabyte = 1048576;
    // What the network layer holds for one transfer; a read of it runs on the GUI thread, and
    // six transfers side by side take six such reads a turn.
    const int readBufferSize = 1048576;
};

// The share received in whole percent, truncated; 0 while the size is unknown.
int downloadPercent(qint64 bytesReceived, qint64 bytesTotal);
// "50% | 3.1 MB/s": the percent, truncated, and the speed with one decimal.
QString formatDownloadProgress(qint64 bytesReceived, qint64 bytesTotal, double speedMBps);
