#include "filedownloader.h"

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
    if (outputFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        writeBuffer.reserve(writeThreshold + readBufferSize);
        startDownload(url);
        return;
    }
    qWarning() << "FileDownloader: cannot open output file:" << outputPath << "—" << outputFile.errorString();
    // Reported from the event loop, so a caller that connects after construction still hears it.
    QTimer::singleShot(0, this, &FileDownloader::reportDownloaded);
}

FileDownloader::FileDownloader(const QUrl &url, QObject *parent)
    : QObject(parent)
    , inMemory(true)
{
    startDownload(url);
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

void FileDownloader::startDownload(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute, maxDownloadBufferSize);
    reply = sharedNetworkManager().get(request);
    // Without a bound the network thread outruns the disk and queues the whole body in memory.
    reply->setReadBufferSize(readBufferSize);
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

void FileDownloader::appendAvailable()
{
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    const int start = writeBuffer.size();
    writeBuffer.resize(start + int(available));
    const qint64 read = qMax<qint64>(reply->read(writeBuffer.data() + start, available), 0);
    writeBuffer.resize(start + int(read));
    receivedBytes += read;
}

void FileDownloader::onReadyRead()
{
    if (inMemory) {
        memoryData.append(reply->readAll());
        return;
    }
    if (!outputFile.isOpen())
        return;
    appendAvailable();
    // A full disk ends the transfer as a failure instead of leaving a short file behind.
    if (writeBuffer.size() >= writeThreshold && !writeOut())
        reply->abort();
}

void FileDownloader::onFinished()
{
    if (reply->error() != QNetworkReply::NoError) {
        reply->readAll();
        qWarning() << "FileDownloader: failed —" << reply->errorString();
        discardBody();
    } else if (inMemory) {
        memoryData.append(reply->readAll());
        if (!bodyIsComplete(memoryData.size()))
            failTransfer(incompleteBody);
    } else if (outputFile.isOpen()) {
        appendAvailable();
        if (!bodyIsComplete(receivedBytes)) {
            failTransfer(incompleteBody);
        } else if (writeOut() && outputFile.flush()) {
            outputFile.close();
            qDebug() << "FileDownloader: file closed —" << outputPath;
        } else {
            failTransfer(outputFile.errorString());
        }
    } else {
        qDebug() << "FileDownloader: onFinished — file was NOT open, nothing written!";
    }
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

// The network layer may report a body cut short by the server as complete, so the size
// announced by the server is checked here. Compressed bodies are announced compressed.
bool FileDownloader::bodyIsComplete(qint64 received) const
{
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    return !announced.isValid() || !reply->rawHeader("Content-Encoding").isEmpty()
           || announced.toLongLong() == received;
}

void FileDownloader::failTransfer(const QString &reason)
{
    qWarning() << "FileDownloader: failed —" << reason;
    emit downloadError(reason);
    discardBody();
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

void FileDownloader::onError(QNetworkReply::NetworkError code)
{
    const QString errorText = writeError.isEmpty() ? reply->errorString() : writeError;
    qWarning() << "FileDownloader: network error:" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code)
               << errorText;
    emit downloadError(errorText);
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
