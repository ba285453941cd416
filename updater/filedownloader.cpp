#include "filedownloader.h"
#include "updatefolder.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// A server must send at least trickleBytes within every stretch of stallTimeoutMs: one that
// sends nothing, or a byte now and then, is given up, so the player is never left waiting.
constexpr int stallTimeoutMs = 20000;
constexpr qint64 trickleBytes = 1024;
constexpr int trickleCheckMs = 1000;
// Qt holds no more than this between two reads, so a fast server waits for a slow disk. Qt
// counts bytes, not pieces: a server that sends the body in pieces of a byte or two costs
// some hundred bytes of bookkeeping per piece, so the buffer stays small.
constexpr qint64 replyBufferBytes = 64 << 10;

// The network layer may finish a body cut short by the server without an error, so the size
// the server announced is compared too. A compressed body is announced compressed.
bool isCutShort(QNetworkReply *reply, qint64 received)
{
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    return announced.isValid() && reply->rawHeader("Content-Encoding").isEmpty() && announced.toLongLong() != received;
}

QString failureOf(QNetworkReply *reply, qint64 received)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        return QStringLiteral("HTTP status %1").arg(status.toInt());
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    if (!status.isValid())
        return QStringLiteral("not an HTTP reply");
    if (isCutShort(reply, received))
        return QStringLiteral("the connection was cut after %1 bytes").arg(received);
    return QString();
}

QString limitText(qint64 limit)
{
    return QStringLiteral("the reply is larger than the limit of %1 bytes").arg(limit);
}

} // namespace

FileDownloader::FileDownloader(const QUrl &url, qint64 limit, QObject *parent)
    : QObject(parent)
    , limit(limit)
{
    start(url);
}

FileDownloader::FileDownloader(const QUrl &url, const QString &filePath, qint64 limit, QObject *parent)
    : QObject(parent)
    , file(filePath)
    , limit(limit)
{
    removeTree(filePath);
    // Unbuffered, so a full disk shows at the write that fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fileFailed = true;
        failure = filePath + QStringLiteral(": ") + file.errorString();
        QMetaObject::invokeMethod(this, &FileDownloader::downloaded, Qt::QueuedConnection);
        return;
    }
    start(url);
}

FileDownloader::~FileDownloader()
{
    // Deleted mid-transfer, its reply ends without telling a half-destroyed downloader.
    disconnect(&manager, nullptr, this, nullptr);
    if (reply)
        disconnect(reply, nullptr, this, nullptr);
}

void FileDownloader::start(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        failure = QStringLiteral("not an http or https address: ") + url.toString(QUrl::RemoveUserInfo);
        QMetaObject::invokeMethod(this, &FileDownloader::downloaded, Qt::QueuedConnection);
        return;
    }
    connect(&manager, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);
    QNetworkRequest request(url);
    // Asked for as it is, the body is what the server sends: nothing is unpacked on the way,
    // so the limit counts the bytes that arrive. A zip archive compresses no further anyway.
    request.setRawHeader("Accept-Encoding", "identity");
    reply = manager.get(request);
    reply->setReadBufferSize(replyBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &FileDownloader::checkAnnouncedSize);
    connect(reply, &QNetworkReply::readyRead, this, &FileDownloader::takeBody);
    connect(reply, &QNetworkReply::downloadProgress, this, &FileDownloader::downloadProgress);
    connect(&trickleCheck, &QTimer::timeout, this, &FileDownloader::checkTrickle);
    sinceTrickle.start();
    trickleCheck.start(trickleCheckMs);
}

QByteArray FileDownloader::downloadedData() const
{
    return data;
}

QString FileDownloader::errorString() const
{
    return failure;
}

void FileDownloader::checkAnnouncedSize()
{
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (failure.isEmpty() && announced.isValid() && announced.toLongLong() > limit) {
        overLimit = true;
        stop(limitText(limit));
    }
}

void FileDownloader::takeBody()
{
    while (failure.isEmpty() && reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(qMin(reply->bytesAvailable(), replyBufferBytes));
        bodySize += chunk.size();
        if (bodySize > limit) {
            overLimit = true;
            stop(limitText(limit));
            return;
        }
        bodyHash.addData(chunk);
        if (!file.isOpen()) {
            data.append(chunk);
        } else if (file.write(chunk) != chunk.size()) {
            fileFailed = true;
            stop(file.fileName() + QStringLiteral(": ") + file.errorString());
            return;
        }
    }
    if (bodySize >= trickleMark + trickleBytes) {
        trickleMark = bodySize;
        sinceTrickle.restart();
    }
}

void FileDownloader::checkTrickle()
{
    if (sinceTrickle.elapsed() > stallTimeoutMs)
        stop(QStringLiteral("the server stopped answering"));
}

void FileDownloader::stop(const QString &reason)
{
    failure = reason;
    trickleCheck.stop();
    reply->abort();
}

void FileDownloader::fileDownloaded(QNetworkReply *pReply)
{
    trickleCheck.stop();
    if (failure.isEmpty())
        takeBody();
    if (failure.isEmpty())
        failure = failureOf(pReply, bodySize);
    file.close();
    pReply->deleteLater();
    reply = nullptr;
    emit downloaded();
}

void FileDownloader::downloadProgress(qlonglong ist, qlonglong max)
{
    received = ist;
    total = max;
    emit progress();
}
