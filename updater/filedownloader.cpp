#include "filedownloader.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// A server that sends nothing for this long is given up, so the player is never left waiting.
constexpr int stallTimeoutMs = 20000;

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
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        return QStringLiteral("the server stopped answering");
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    if (!status.isValid())
        return QStringLiteral("not an HTTP reply");
    if (isCutShort(reply, received))
        return QStringLiteral("the connection was cut after %1 bytes").arg(received);
    return QString();
}

} // namespace

FileDownloader::FileDownloader(const QUrl &url, QObject *parent)
    : QObject(parent)
{
    connect(&manager, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);
    QNetworkRequest request(url);
    request.setTransferTimeout(stallTimeoutMs);
    QNetworkReply *reply = manager.get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, &FileDownloader::downloadProgress);
}

QByteArray FileDownloader::downloadedData() const
{
    return data;
}

QString FileDownloader::errorString() const
{
    return failure;
}

void FileDownloader::fileDownloaded(QNetworkReply *pReply)
{
    data = pReply->readAll();
    failure = failureOf(pReply, data.size());
    pReply->deleteLater();
    emit downloaded();
}

void FileDownloader::downloadProgress(qlonglong ist, qlonglong max)
{
    received = ist;
    total = max;
    emit progress();
}
