#pragma once

#include "filedownloader.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <list>
#include <memory>

struct ManifestRecord;
template<typename T>
class QFutureWatcher;

// What the current record's transfer left: the MD5 of the file now in place (empty when
// none is) and the bytes the file takes as far as the transfer told.
struct FetchedFile
{
    QString md5;
    qint64 bytesNeeded = 0;
    // Whose fault it was when nothing is in place.
    FileDownloader::Failure failure = FileDownloader::Failure::None;
};

// Fetches the files that upcoming manifest records will need, over several connections,
// while the check deals with the current record. A body fetched ahead waits under a
// partial name in a staging folder of the game folder and is moved into place only when
// its record asks for it, so every decision and every change to the game's own files still
// happens in record order. Transfers start in record order, the current record's first.
class DownloadAhead : public QObject
{
    Q_OBJECT

public:
    DownloadAhead(const QString &gameFolder, int connections);
    // Waits, with the window live, for transfers still running, then removes the staging folder.
    ~DownloadAhead() override;

    // An upcoming record: its file is fetched once its MD5 shows that it needs a fresh copy.
    void consider(int recordNumber, const ManifestRecord &record, const QUrl &url, const QFuture<QString> &md5);
    // Puts the current record's file at localPath, fetched ahead or now, and returns once that
    // is done or has failed. After a failure nothing is at localPath.
    FetchedFile fetchInto(int recordNumber, const QUrl &url, const QString &localPath);
    // True once a transfer has started: from then on progress is counted in bytes.
    bool isRepairing() const;
    // Records of the manifest not looked at yet, for the guess of the bytes still to come.
    void setRecordsLeft(int records);

signals:
    // The current record's transfer, with the speed of all transfers together.
    void currentProgress(qint64 bytesReceived, qint64 bytesTotal, double speedMBps);
    // The share of the repair's bytes fetched so far, in thousandths; emitted as it grows.
    void repairProgress(int thousandths);
    // Any transfer ended: what waits for one looks again.
    void transferEnded();

private:
    struct Fetch;

    bool hasStagingFolder();
    void removeStagingFolder();
    Fetch &fetchFor(int recordNumber, const QUrl &url, const QString &localPath);
    void startQueued();
    void start(Fetch &fetch);
    void onProgress(Fetch &fetch, qint64 bytesReceived, qint64 bytesTotal);
    void onTransferEnded(Fetch &fetch);
    void countSize(Fetch &fetch, qint64 size);
    void showRepairProgress();
    void waitFor(Fetch &fetch);
    // Moves the body to its file, giving its MD5; a body that cannot be moved is removed.
    bool placeBody(Fetch &fetch, QString &md5);
    void discard(std::list<Fetch>::iterator fetch);
    void dropBody(Fetch &fetch);
    void removeBody(Fetch &fetch);
    void waitForTransfers();
    void waitForBodyHashes();
    int aheadInUse() const;

    const QString stagingFolder;
    const int connections;
    enum class Staging { Untried, Ready, Unavailable } staging = Staging::Untried;
    // Set when a transfer ran short of disk space: from then on each file waits for its record.
    bool aheadStopped = false;
    std::list<Fetch> fetches; // by record number
    int running = 0;
    Fetch *current = nullptr;
    qint64 bytesReceived = 0;
    qint64 sizedBytes = 0;
    int sizedFetches = 0;
    int recordsDecided = 0;
    int fetchesDecided = 0;
    int recordsLeft = 0;
    int shownThousandths = -1;
    QElapsedTimer speedClock;
    qint64 bytesAtSpeedMark = 0;
    QList<QFuture<QString>> bodyHashes;
};
