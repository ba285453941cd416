#include "filedownloader.h"

#include "eventlog.h"
#include "replybody.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const QString incompleteBody = QStringLiteral("The connection closed before the whole file arrived.");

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
    , outputFile(outputPath)
    , outputPath(outputPath)
    , inMemory(false)
{
    // Refused before anything is asked of the network; like every failed transfer it
    // leaves no file behind.
    if (!isDownloadAddress(url)) {
        QFile::remove(outputPath);
        refuseAddress(url);
        return;
    }
    if (outputFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        writeBuffer.reserve(writeThreshold + readBufferSize);
        startDownload(url, TransferLimits::streamedToDisk);
        return;
    }
    qWarning() << "FileDownloader: cannot open output file:" << outputPath << "—" << outputFile.errorString();
    // Reported from the event loop, so a caller that connects after construction still hears it.
    QTimer::singleShot(0, this, &FileDownloader::reportDownloaded);
}

FileDownloader::FileDownloader(const QUrl &url, const SizeLimit &limit, QObject *parent)
    : QObject(parent)
    , inMemory(true)
{
    if (isDownloadAddress(url))
        startDownload(url, limit);
    else
        refuseAddress(url);
}

FileDownloader::~FileDownloader()
{
    if (outputFile.isOpen())
        outputFile.close();
}

const QByteArray &FileDownloader::downloadedData() const
{
    return memoryData;
}

bool FileDownloader::isDownloadAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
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

void FileDownloader::startDownload(const QUrl &url, const SizeLimit &limit)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute, maxDownloadBufferSize);
    ReplyBody::prepare(request);
    reply = sharedNetworkManager().get(request);
    // Without a bound the network thread outruns the disk and queues the whole body in memory.
    reply->setReadBufferSize(readBufferSize);
    body = std::make_unique<ReplyBody>(reply, limit);
    connect(body.get(), &ReplyBody::stalled, this, [this] { abandon(body->failure()); });
    speedTimer.start();
    lastBytesReceived = 0;
    connect(reply, &QNetworkReply::readyRead, this, &FileDownloader::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &FileDownloader::onFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &FileDownloader::onError);
    connect(reply, &QNetworkReply::downloadProgress, this, &FileDownloader::onDownloadProgress);
}

bool FileDownloader::writeOut()
{
    if (!writeBuffer.isEmpty() && outputFile.write(writeBuffer) != writeBuffer.size())
        writeError = outputFile.errorString();
    // Keeps the reserved capacity, so the next chunk is gathered without reallocating.
    writeBuffer.resize(0);
    return writeError.isEmpty();
}

void FileDownloader::onReadyRead()
{
    drain();
}

// Takes in what has arrived; once the reply has finished and nothing waits, ends the transfer.
void FileDownloader::drain()
{
    if (!reply)
        return;
    if (!body->take(inMemory ? memoryData : writeBuffer)) {
        abandon(body->failure());
        return;
    }
    // A full disk ends the transfer as a failure instead of leaving a short file behind.
    if (!inMemory && writeBuffer.size() >= writeThreshold && !writeOut()) {
        abandon(writeError);
        return;
    }
    if (body->hasWaitingBytes()) {
        // The rest of a compressed body is taken in later turns, so the window stays live.
        QMetaObject::invokeMethod(this, &FileDownloader::drain, Qt::QueuedConnection);
        return;
    }
    if (replyFinished)
        completeBody();
}

void FileDownloader::onFinished()
{
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "FileDownloader: failed —" << reply->errorString();
        discardBody();
        endTransfer();
        return;
    }
    replyFinished = true;
    drain();
}

void FileDownloader::completeBody()
{
    if (!body->isWhole()) {
        abandon(incompleteBody);
        return;
    }
    if (!inMemory) {
        if (!outputFile.isOpen()) {
            qDebug() << "FileDownloader: onFinished — file was NOT open, nothing written!";
        } else if (writeOut() && outputFile.flush()) {
            outputFile.close();
            qDebug() << "FileDownloader: file closed —" << outputPath;
        } else {
            abandon(writeError.isEmpty() ? outputFile.errorString() : writeError);
            return;
        }
    }
    endTransfer();
}

// Ends a transfer that failed on this side. The reply is cut loose first, so its own
// error and finished notifications never reach this downloader.
void FileDownloader::abandon(const QString &reason)
{
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    qWarning() << "FileDownloader: failed —" << reason;
    emit downloadError(reason);
    discardBody();
    endTransfer();
}

void FileDownloader::discardBody()
{
    if (inMemory) {
        memoryData.clear();
        return;
    }
    outputFile.close();
    QFile::remove(outputPath);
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
    emit downloadProgress(bytesReceived, bytesTotal, speed);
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
