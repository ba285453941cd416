#include "downloadahead.h"

#include "filedownloader.h"
#include "filehashjob.h"
#include "fileutil.h"
#include "manifestrecord.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>

#include <algorithm>
#include <utility>

namespace {

const QString stagingFolderName = QStringLiteral(".tavrix-ahead");
constexpr double bytesPerMegabyte = 1048576.0;

} // namespace

struct DownloadAhead::Fetch
{
    enum class State { Hashing, Queued, Running, Fetched, Failed, Dropped };

    Fetch(int recordNumber, const QUrl &url, State state)
        : recordNumber(recordNumber)
        , url(url)
        , state(state)
    {
    }

    const int recordNumber;
    const QUrl url;
    State state;
    std::unique_ptr<QFutureWatcher<QString>> hash;
    QString localPath; // known once its record asks for the file
    bool askedByRecord = false;
    bool startedAhead = false;
    // The body grows beside its file, as without a staging folder.
    bool besideFile = false;
    // Its record has passed while it ran: the body goes when the transfer ends.
    bool unwanted = false;
    bool transferFailed = false;
    bool failedForSpace = false;
    FileDownloader::Failure failure = FileDownloader::Failure::None;
    QString bodyPath;
    // Hashed on a worker as soon as it is whole, so files are verified side by side too.
    QFuture<QString> bodyMd5;
    qint64 received = 0;
    qint64 total = -1;
    bool sized = false; // its size counts toward the mean size of a fetched file
    FileDownloader *downloader = nullptr;
};

DownloadAhead::DownloadAhead(const QString &gameFolder, int connections)
    : stagingFolder(gameFolder + stagingFolderName)
    , connections(connections)
{
    // What a run cut short by a closed launcher left behind.
    removeStagingFolder();
}

DownloadAhead::~DownloadAhead()
{
    for (auto it = fetches.begin(); it != fetches.end();)
        discard(it++);
    waitForTransfers();
    // Some systems keep a file that is open: the folder goes once nothing reads its bodies.
    waitForBodyHashes();
    removeStagingFolder();
}

void DownloadAhead::waitForBodyHashes()
{
    const QList<QFuture<QString>> jobs = std::exchange(bodyHashes, {});
    for (const QFuture<QString> &job : jobs)
        waitForMd5(job);
}

// A transfer cannot be called off: its connection is freed only when it ends.
void DownloadAhead::waitForTransfers()
{
    if (running == 0)
        return;
    QEventLoop loop;
    connect(this, &DownloadAhead::transferEnded, &loop, [this, &loop] {
        if (running == 0)
            loop.quit();
    });
    loop.exec();
}

bool DownloadAhead::isRepairing() const
{
    return shownThousandths >= 0;
}

void DownloadAhead::consider(int recordNumber, const ManifestRecord &record, const QUrl &url,
                             const QFuture<QString> &md5)
{
    fetches.remove_if([](const Fetch &fetch) { return fetch.state == Fetch::State::Dropped; });
    // The downloader's refusal of another address, and its log line, belong at the record.
    if (aheadStopped || staging == Staging::Unavailable || !FileDownloader::isDownloadAddress(url))
        return;
    Fetch &fetch = fetches.emplace_back(recordNumber, url, Fetch::State::Hashing);
    fetch.hash = std::make_unique<QFutureWatcher<QString>>();
    connect(fetch.hash.get(), &QFutureWatcherBase::finished, this, [this, &fetch, record] {
        if (fetch.state != Fetch::State::Hashing)
            return;
        const QFuture<QString> hashed = fetch.hash->future();
        const bool needed = !hashed.isCanceled() && hashed.resultCount() > 0 && record.needsFreshCopy(hashed.result());
        fetch.state = needed ? Fetch::State::Queued : Fetch::State::Dropped;
        ++recordsDecided;
        if (needed) {
            ++fetchesDecided;
            startQueued();
        }
    });
    fetch.hash->setFuture(md5);
}

FetchedFile DownloadAhead::fetchInto(int recordNumber, const QUrl &url, const QString &localPath)
{
    Fetch &fetch = fetchFor(recordNumber, url, localPath);
    waitFor(fetch);
    // Fetched ahead, it may have found the disk filled by the old copy, gone by now, and by
    // files fetched for later records: those go too, and from here on each file is fetched
    // at its record, as one at a time would have.
    const bool othersHoldRoom = std::any_of(fetches.cbegin(), fetches.cend(), [&fetch](const Fetch &other) {
        return &other != &fetch && (other.state == Fetch::State::Running || other.state == Fetch::State::Fetched);
    });
    if (fetch.state == Fetch::State::Failed && fetch.failedForSpace && (fetch.startedAhead || othersHoldRoom)) {
        for (Fetch &other : fetches) {
            if (&other != &fetch)
                dropBody(other);
        }
        // A removed file gives its room back only once nothing has it open.
        waitForTransfers();
        waitForBodyHashes();
        fetch.state = Fetch::State::Queued;
        waitFor(fetch);
    }
    FetchedFile fetched;
    // A staging folder on another file system than the file's folder cannot hand the body over.
    if (fetch.state == Fetch::State::Fetched && !placeBody(fetch, fetched.md5) && !fetch.besideFile) {
        fetch.besideFile = true;
        fetch.state = Fetch::State::Queued;
        waitFor(fetch);
        if (fetch.state == Fetch::State::Fetched)
            placeBody(fetch, fetched.md5);
    }
    fetched.bytesNeeded = qMax(fetch.received, fetch.total);
    if (fetched.md5.isEmpty())
        fetched.failure = fetch.failure == FileDownloader::Failure::None ? FileDownloader::Failure::Folder : fetch.failure;
    fetches.remove_if([&fetch](const Fetch &listed) { return &listed == &fetch; });
    return fetched;
}

DownloadAhead::Fetch &DownloadAhead::fetchFor(int recordNumber, const QUrl &url, const QString &localPath)
{
    auto it = fetches.begin();
    // Whatever was fetched for records that have passed was not needed after all.
    while (it != fetches.end() && it->recordNumber < recordNumber)
        discard(it++);
    if (it != fetches.end() && it->recordNumber == recordNumber && it->url != url)
        discard(it++);
    if (it == fetches.end() || it->recordNumber != recordNumber)
        it = fetches.emplace(it, recordNumber, url, Fetch::State::Dropped);
    Fetch &fetch = *it;
    fetch.askedByRecord = true;
    fetch.localPath = localPath;
    if (fetch.state == Fetch::State::Hashing || fetch.state == Fetch::State::Dropped) {
        fetch.hash.reset();
        fetch.state = Fetch::State::Queued;
    }
    return fetch;
}

void DownloadAhead::discard(std::list<Fetch>::iterator fetch)
{
    if (fetch->state == Fetch::State::Running) {
        fetch->unwanted = true;
        return;
    }
    if (fetch->state == Fetch::State::Fetched)
        removeBody(*fetch);
    fetches.erase(fetch);
}

// Its record fetches the file again when it comes.
void DownloadAhead::dropBody(Fetch &fetch)
{
    if (fetch.state == Fetch::State::Running) {
        fetch.unwanted = true;
    } else if (fetch.state == Fetch::State::Fetched) {
        removeBody(fetch);
        fetch.state = Fetch::State::Dropped;
    }
}

// Left for the staging folder's removal when a worker still reads it.
void DownloadAhead::removeBody(Fetch &fetch)
{
    fetch.bodyMd5.cancel();
    QFile::remove(fetch.bodyPath);
}

int DownloadAhead::aheadInUse() const
{
    int inUse = 0;
    for (const Fetch &fetch : fetches) {
        if (!fetch.askedByRecord && (fetch.state == Fetch::State::Running || fetch.state == Fetch::State::Fetched))
            ++inUse;
    }
    return inUse;
}

void DownloadAhead::startQueued()
{
    // Bodies waiting for their records take disk space beside the old copies: a few per
    // connection keep every connection busy.
    const int aheadBudget = 2 * connections;
    int aheadCount = aheadInUse();
    for (Fetch &fetch : fetches) {
        // Transfers start in record order: a file whose hash is still being made comes first.
        if (running >= connections || fetch.state == Fetch::State::Hashing)
            return;
        if (fetch.state != Fetch::State::Queued)
            continue;
        if (!fetch.askedByRecord) {
            if (aheadStopped || aheadCount >= aheadBudget)
                continue;
            ++aheadCount;
        }
        start(fetch);
    }
}

bool DownloadAhead::hasStagingFolder()
{
    if (staging == Staging::Untried) {
        const QFileInfo folder(stagingFolder);
        const bool made = QDir().mkdir(stagingFolder) || (folder.isDir() && !folder.isSymLink());
        staging = made ? Staging::Ready : Staging::Unavailable;
    }
    return staging == Staging::Ready;
}

// Only the files of the folder go: anything else in it is no body of ours, and a link
// to a folder is never followed.
void DownloadAhead::removeStagingFolder()
{
    const QFileInfo folder(stagingFolder);
    if (!folder.isDir() || folder.isSymLink()) {
        if (folder.isSymLink() || folder.exists())
            QFile::remove(stagingFolder);
        return;
    }
    const QDir dir(stagingFolder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(entry.filePath());
    QDir().rmdir(stagingFolder);
}

void DownloadAhead::start(Fetch &fetch)
{
    fetch.startedAhead = !fetch.askedByRecord;
    fetch.besideFile = fetch.besideFile || !hasStagingFolder();
    // Without a staging folder only the current record's file is fetched, as its own partial file.
    if (fetch.besideFile && !fetch.askedByRecord) {
        fetch.state = Fetch::State::Dropped;
        return;
    }
    fetch.bodyPath = fetch.besideFile ? partialFilePathFor(fetch.localPath)
                                      : stagingFolder + QLatin1Char('/') + QString::number(fetch.recordNumber)
                                            + QStringLiteral(".tavrix-part");
    QFile body;
    if (!openNewFile(body, fetch.bodyPath)) {
        fetch.state = fetch.askedByRecord ? Fetch::State::Failed : Fetch::State::Dropped;
        fetch.failure = FileDownloader::Failure::Folder;
        emit transferEnded();
        return;
    }
    body.close();
    fetch.state = Fetch::State::Running;
    fetch.transferFailed = false;
    fetch.failedForSpace = false;
    fetch.failure = FileDownloader::Failure::None;
    fetch.received = 0;
    fetch.total = -1;
    ++running;
    showRepairProgress();
    fetch.downloader = new FileDownloader(fetch.url, fetch.bodyPath, this);
    connect(fetch.downloader, &FileDownloader::downloadProgress, this,
            [this, &fetch](qint64 bytesReceived, qint64 bytesTotal, double) { onProgress(fetch, bytesReceived, bytesTotal); });
    connect(fetch.downloader, &FileDownloader::downloadError, this, [&fetch] { fetch.transferFailed = true; });
    connect(fetch.downloader, &FileDownloader::downloaded, this, [this, &fetch] { onTransferEnded(fetch); });
}

void DownloadAhead::onProgress(Fetch &fetch, qint64 received, qint64 total)
{
    bytesReceived += received - fetch.received;
    fetch.received = received;
    fetch.total = total;
    if (total > 0)
        countSize(fetch, total);
    if (&fetch == current) {
        const qint64 elapsed = speedClock.elapsed();
        if (elapsed > 0) {
            const double speed = (bytesReceived - bytesAtSpeedMark) / (elapsed / 1000.0) / bytesPerMegabyte;
            speedClock.restart();
            bytesAtSpeedMark = bytesReceived;
            emit currentProgress(received, total, speed);
        }
    }
    showRepairProgress();
}

void DownloadAhead::setRecordsLeft(int records)
{
    recordsLeft = records;
}

void DownloadAhead::countSize(Fetch &fetch, qint64 size)
{
    if (fetch.sized)
        return;
    fetch.sized = true;
    sizedBytes += size;
    ++sizedFetches;
}

// What is still to come is known only in part: a file whose size is not told yet counts at
// the mean size so far, and the records not looked at yet need as many files as those that
// were. The bar never goes back; a guess that was short holds it until the bytes catch up.
void DownloadAhead::showRepairProgress()
{
    const double meanSize = sizedFetches > 0 ? double(sizedBytes) / sizedFetches : 0;
    double bytesLeft = 0;
    for (const Fetch &fetch : fetches) {
        if (fetch.unwanted)
            continue;
        if (fetch.state == Fetch::State::Running)
            bytesLeft += qMax(0.0, (fetch.total > 0 ? fetch.total : meanSize) - fetch.received);
        else if (fetch.state == Fetch::State::Queued)
            bytesLeft += meanSize;
    }
    if (recordsDecided > 0)
        bytesLeft += meanSize * fetchesDecided / recordsDecided * recordsLeft;
    const double bytesExpected = bytesReceived + bytesLeft;
    const int thousandths = bytesExpected > 0 ? int(bytesReceived * 1000 / bytesExpected) : 0;
    if (thousandths > shownThousandths) {
        shownThousandths = thousandths;
        emit repairProgress(thousandths);
    }
}

void DownloadAhead::onTransferEnded(Fetch &fetch)
{
    --running;
    const bool roomRanOut = fetch.downloader->failedForRoom();
    const FileDownloader::Failure failure = fetch.downloader->failure();
    disconnect(fetch.downloader, nullptr, this, nullptr);
    fetch.downloader->deleteLater();
    fetch.downloader = nullptr;
    const bool fetched = !fetch.transferFailed && isExistingFile(fetch.bodyPath);
    fetch.state = fetched ? Fetch::State::Fetched : Fetch::State::Failed;
    // A body that went missing without a failed transfer was taken from the folder.
    fetch.failure = fetched ? FileDownloader::Failure::None
                            : (failure == FileDownloader::Failure::None ? FileDownloader::Failure::Folder : failure);
    if (fetch.unwanted) {
        QFile::remove(fetch.bodyPath);
        fetches.remove_if([&fetch](const Fetch &listed) { return &listed == &fetch; });
    } else if (fetched) {
        // A small body may arrive whole before any progress is told.
        const qint64 size = QFileInfo(fetch.bodyPath).size();
        if (size > fetch.received) {
            bytesReceived += size - fetch.received;
            fetch.received = size;
        }
        countSize(fetch, fetch.received);
        fetch.bodyMd5 = startFileMd5(fetch.bodyPath, 1);
        bodyHashes.erase(std::remove_if(bodyHashes.begin(), bodyHashes.end(),
                                        [](const QFuture<QString> &job) { return job.isFinished(); }),
                         bodyHashes.end());
        bodyHashes.append(fetch.bodyMd5);
    } else {
        QFile::remove(fetch.bodyPath);
        // The writer tells a full disk; by then other failures may have freed room again, so
        // what the other bodies hold counts as taken when the room is looked at.
        qint64 heldByOthers = 0;
        for (const Fetch &other : fetches) {
            if (&other != &fetch && (other.state == Fetch::State::Running || other.state == Fetch::State::Fetched))
                heldByOthers += other.received;
        }
        const qint64 needed = qMax(fetch.received, fetch.total);
        // A server that answered with an error is not asked again for want of room.
        if (failure != FileDownloader::Failure::Server
            && (roomRanOut || diskSpaceShortfall(QFileInfo(fetch.bodyPath).path(), needed + heldByOthers) > 0)) {
            fetch.failedForSpace = true;
            fetch.failure = FileDownloader::Failure::Room;
            aheadStopped = true;
        }
    }
    emit transferEnded();
    startQueued();
    showRepairProgress();
}

void DownloadAhead::waitFor(Fetch &fetch)
{
    const auto pending = [&fetch] {
        return fetch.state == Fetch::State::Queued || fetch.state == Fetch::State::Running;
    };
    current = &fetch;
    speedClock.start();
    bytesAtSpeedMark = bytesReceived;
    startQueued();
    if (pending()) {
        QEventLoop loop;
        connect(this, &DownloadAhead::transferEnded, &loop, [&loop, &pending] {
            if (!pending())
                loop.quit();
        });
        loop.exec();
    }
    current = nullptr;
}

bool DownloadAhead::placeBody(Fetch &fetch, QString &md5)
{
    // The file is moved as it was hashed, so its MD5 is that of the file in place.
    const QString bodyMd5 = waitForMd5(fetch.bodyMd5);
    QString error;
    if (::moveIntoPlace(fetch.bodyPath, fetch.localPath, error)) {
        md5 = bodyMd5;
        return true;
    }
    QFile::remove(fetch.bodyPath);
    return false;
}
