#include "filedownloader.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// A server that sends nothing for this long is given up, so the player is never left waiting.
constexpr int stallTimeoutMs = 20000;

QString failureOf(QNetworkReply *reply)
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
    failure = failureOf(pReply);
    pReply->deleteLater();
    emit downloaded();
}

void FileDownloader::downloadProgress(qlonglong ist, qlonglong max)
{
    received = ist;
    total = max;
    emit progress();
}
