#include "filedownloader.h"

#include "diskwriter.h"
#include "eventlog.h"
#include "replybody.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// Every download of the process shares one access manager. It is created on first use,
// once the application object exists, and goes with it.
QNetworkAccessManager &sharedNetworkManager()
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

} // namespace

FileDownloader::FileDownloader(const QUrl &url, const QString &outputPath, QObject *parent)
    : QObject(parent)
    , url(url)
    , outputPath(outputPath)
    , inMemory(false)
    , limit(TransferLimits::streamedToDisk)
{
    // Refused before anything is asked of the network; like every failed transfer it
    // leaves no file behind.
    if (!isDownloadAddress(url)) {
        QFile::remove(outputPath);
        refuseAddress(url);
        return;
    }
    openOutput(false);
}

FileDownloader::FileDownloader(const QUrl &url, const QString &outputPath, ResumeMode, QObject *parent)
    : QObject(parent)
    , url(url)
    , outputPath(outputPath)
    , inMemory(false)
    , limit(TransferLimits::streamedToDisk)
    , resumable(true)
{
    if (isDownloadAddress(url))
        openOutput(true);
    else
        refuseAddress(url);
}

FileDownloader::FileDownloader(const QUrl &url, const SizeLimit &limit, QObject *parent)
    : QObject(parent)
    , url(url)
    , inMemory(true)
    , limit(limit)
{
    if (isDownloadAddress(url))
        startDownload();
    else
        refuseAddress(url);
}

FileDownloader::FileDownloader(const QUrl &url, const QByteArray &range, const SizeLimit &limit, QObject *parent)
    : QObject(parent)
    , url(url)
    , inMemory(true)
    , limit(limit)
    , partAsked(range)
{
    if (isDownloadAddress(url))
        startDownload();
    else
        refuseAddress(url);
}

FileDownloader::~FileDownloader()
{
    // A transfer given up by its owner stops taking the network's time.
    if (reply) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    writer.reset();
}

const QByteArray &FileDownloader::downloadedData() const
{
    return memoryData;
}

const ContentRange &FileDownloader::receivedRange() const
{
    return part;
}

bool FileDownloader::resumeAsked() const
{
    return storedVersion.isKnown();
}

qint64 FileDownloader::bytesKept() const
{
    return kept;
}

bool FileDownloader::failedForRoom() const
{
    return roomRanOut;
}

FileDownloader::Failure FileDownloader::failure() const
{
    if (!ended || succeeded)
        return Failure::None;
    if (roomRanOut)
        return Failure::Room;
    return folderFault ? Failure::Folder : Failure::Server;
}

bool FileDownloader::canResume() const
{
    return resumable && ended && !succeeded && QFileInfo(outputPath).size() > 0
           && readResumeRecord(outputPath, url).isKnown();
}

bool FileDownloader::isDownloadAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

void FileDownloader::openOutput(bool resumable)
{
    auto file = std::make_unique<QFile>(outputPath);
    bool opened = false;
    if (resumable) {
        // What a link points to is not ours to append to.
        if (QFileInfo(outputPath).isSymLink())
            QFile::remove(outputPath);
        opened = file->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        bytesOnDisk = opened ? file->size() : 0;
        storedVersion = bytesOnDisk > 0 ? readResumeRecord(outputPath, url) : FileVersion();
        resumeOffset = storedVersion.isKnown() ? bytesOnDisk : 0;
        opened = opened && file->seek(bytesOnDisk);
    } else {
        opened = file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }
    if (!opened) {
        qWarning() << "FileDownloader: cannot open output file:" << outputPath << "—" << file->errorString();
        folderFault = true;
        // Reported from the event loop, so a caller that connects after construction still hears it.
        QTimer::singleShot(0, this, &FileDownloader::reportDownloaded);
        return;
    }
    writer = std::make_unique<DiskWriter>(std::move(file), resumable, [this] {
        QMetaObject::invokeMethod(this, &FileDownloader::onWriterProgress, Qt::QueuedConnection);
    });
    writeBuffer.reserve(writePiece + readBufferSize);
    startDownload();
}

// Any other scheme would let a server's setting read local files (file:), or worse.
void FileDownloader::refuseAddress(const QUrl &url)
{
    writeLog(QStringLiteral("Network !! Only http and https addresses are downloaded, refused: ")
             + ReplyBody::loggedAddress(url));
    const QString reason = QCoreApplication::translate("QObject", "download_address_refused");
    qWarning() << "FileDownloader: failed —" << reason;
    QTimer::singleShot(0, this, [this, reason] {
        emit downloadError(reason);
        reportDownloaded();
    });
}

void FileDownloader::startDownload()
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute, maxDownloadBufferSize);
    ReplyBody::prepare(request);
    const QByteArray range = resumeOffset > 0 ? rangeFrom(resumeOffset) : partAsked;
    // Files and parts are taken as the server stores them: counted, resumed and bounded by
    // the free space in those bytes, never inflated from a small body.
    if (asksForStoredBytes())
        request.setRawHeader("Accept-Encoding", "identity");
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    if (resumeOffset > 0)
        request.setRawHeader("If-Range", storedVersion.value);
    reply = sharedNetworkManager().get(request);
    // Without a bound the network thread outruns the disk and queues the whole body in memory.
    reply->setReadBufferSize(readBufferSize);
    body = std::make_unique<ReplyBody>(reply, limit);
    connect(body.get(), &ReplyBody::givenUp, this, [this] { abandon(body->failure()); });
    speedTimer.start();
    lastBytesReceived = 0;
    connect(reply, &QNetworkReply::metaDataChanged, this, &FileDownloader::takeHead);
    connect(reply, &QNetworkReply::readyRead, this, &FileDownloader::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &FileDownloader::onFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &FileDownloader::onError);
    connect(reply, &QNetworkReply::downloadProgress, this, &FileDownloader::onDownloadProgress);
}

void FileDownloader::onReadyRead()
{
    drain();
}

// Takes in what has arrived; once the reply has finished and nothing waits, ends the transfer.
void FileDownloader::drain()
{
    if (!reply || closing || !takeHead())
        return;
    if (!inMemory) {
        const QString failure = writer->failure();
        // A full disk ends the transfer as a failure instead of leaving a short file behind.
        if (!failure.isEmpty()) {
            roomRanOut = writer->failedForRoom();
            folderFault = !roomRanOut;
            abandon(failure);
            return;
        }
        // Full: the writer's next report brings this back.
        if (writer->pendingBytes() + writeBuffer.size() >= writeQueueLimit)
            return;
    }
    QByteArray &target = inMemory ? memoryData : writeBuffer;
    if (!body->take(target)) {
        abandon(body->failure());
        return;
    }
    if (!inMemory && writeBuffer.size() >= writePiece)
        handOff();
    if (replyFinished)
        completeBody();
}

void FileDownloader::handOff()
{
    if (writeBuffer.isEmpty())
        return;
    writer->append(std::move(writeBuffer));
    writeBuffer = writer->spareBuffer();
    if (writeBuffer.capacity() < writePiece + readBufferSize)
        writeBuffer.reserve(writePiece + readBufferSize);
}

void FileDownloader::onFinished()
{
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "FileDownloader: failed —" << reply->errorString();
        // What arrived before a cut is sound, so a kept file gets all of it.
        bool taking = resumable;
        while (taking && reply->bytesAvailable() > 0)
            taking = body->take(writeBuffer);
        closeAfterFailure();
        return;
    }
    replyFinished = true;
    drain();
}

void FileDownloader::completeBody()
{
    if (!body->arrivedWhole()) {
        abandon(body->failure());
        return;
    }
    succeeded = true;
    if (inMemory) {
        endTransfer();
        return;
    }
    handOff();
    closing = true;
    writer->complete();
}

// Ends a transfer that failed on this side. The reply is cut loose first, so its own
// error and finished notifications never reach this downloader.
void FileDownloader::abandon(const QString &reason)
{
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    qWarning() << "FileDownloader: failed —" << reason;
    emit downloadError(reason);
    closeAfterFailure();
}

void FileDownloader::cancel(const QString &reason)
{
    if (reply && !closing)
        abandon(reason);
}

// Memory mode ends at once; a file is dealt with by its writer first.
void FileDownloader::closeAfterFailure()
{
    if (inMemory) {
        memoryData.clear();
        endTransfer();
        return;
    }
    // What arrived before the failure is sound: a kept file gets it.
    if (resumable)
        handOff();
    closing = true;
    writer->abandon();
}

void FileDownloader::onWriterProgress()
{
    if (!closing) {
        drain();
        return;
    }
    if (ended || !writer->isFinished())
        return;
    const QString failure = writer->failure();
    if (succeeded && failure.isEmpty()) {
        if (resumable)
            QFile::remove(resumeRecordPath(outputPath));
        qDebug() << "FileDownloader: file closed —" << outputPath;
    } else if (succeeded) {
        succeeded = false;
        roomRanOut = writer->failedForRoom();
        folderFault = !roomRanOut;
        qWarning() << "FileDownloader: failed —" << failure;
        emit downloadError(failure);
    }
    if (resumable && !succeeded && !QFile::exists(outputPath))
        QFile::remove(resumeRecordPath(outputPath));
    endTransfer();
}

void FileDownloader::endTransfer()
{
    reply->deleteLater();
    reply = nullptr;
    reportDownloaded();
}

void FileDownloader::reportDownloaded()
{
    ended = true;
    emit downloaded();
}

void FileDownloader::waitUntilDownloaded()
{
    if (ended)
        return;
    QEventLoop loop;
    connect(this, &FileDownloader::downloaded, &loop, &QEventLoop::quit);
    loop.exec();
}

void FileDownloader::onError(QNetworkReply::NetworkError code)
{
    qWarning() << "FileDownloader: network error:" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code)
               << reply->errorString();
    emit downloadError(reply->errorString());
}

void FileDownloader::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    const qint64 elapsed = speedTimer.elapsed();
    if (elapsed <= 0)
        return;
    const double speed = (bytesReceived - lastBytesReceived) / (elapsed / 1000.0) / bytesPerMegabyte;
    lastBytesReceived = bytesReceived;
    speedTimer.restart();
    emit downloadProgress(kept + bytesReceived, bytesTotal < 0 ? bytesTotal : kept + bytesTotal, speed);
}

int downloadPercent(qint64 bytesReceived, qint64 bytesTotal)
{
    return bytesTotal > 0 ? int(bytesReceived * 100 / bytesTotal) : 0;
}

QString formatDownloadProgress(qint64 bytesReceived, qint64 bytesTotal, double speedMBps)
{
    return QString::number(downloadPercent(bytesReceived, bytesTotal)) + QStringLiteral("% | ") + QString::number(speedMBps, 'f', 1)
           + QStringLiteral(" MB/s");
}
