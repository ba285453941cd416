#include "replybody.h"

#include "eventlog.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Raw bytes taken per call from a compressed body that is streamed to disk: deflate inflates
// at most about 1,032 to 1, so this yields at most about 16 MiB.
constexpr qint64 encodedSlice = 16 * 1024;

QString sizeText(qint64 bytes)
{
    if (bytes % TransferLimits::mebibyte == 0)
        return QString::number(bytes / TransferLimits::mebibyte) + QStringLiteral(" MiB");
    if (bytes % 1024 == 0)
        return QString::number(bytes / 1024) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

QString playerText(const char *key)
{
    return QCoreApplication::translate("QObject", key);
}

} // namespace

void ReplyBody::prepare(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The value Qt sends by default; set here, it makes Qt pass the body on as it came.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
}

QString ReplyBody::loggedAddress(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
}

ReplyBody::ReplyBody(QNetworkReply *reply, const SizeLimit &limit, QObject *parent)
    : QObject(parent)
    , reply(reply)
    , limit(limit)
{
    stallTimer.setSingleShot(true);
    // A coarse timer may fire 5 % early, which would make the documented time a guess.
    stallTimer.setTimerType(Qt::PreciseTimer);
    stallTimer.setInterval(TransferLimits::stallTimeoutMs);
    connect(&stallTimer, &QTimer::timeout, this, &ReplyBody::onStallTimeout);
    connect(reply, &QNetworkReply::finished, &stallTimer, &QTimer::stop);
    stallTimer.start();
}

bool ReplyBody::take(QByteArray &target)
{
    if (!failureText.isEmpty())
        return false;
    if (!started) {
        started = true;
        const QByteArray encoding = reply->rawHeader("Content-Encoding");
        if (!decoder.start(encoding)) {
            fail(QStringLiteral("Network !! ") + loggedAddress(reply->url())
                     + QStringLiteral(" sent a body in the unknown encoding \"") + QString::fromLatin1(encoding)
                     + QStringLiteral("\": the reply was dropped."),
                 playerText("download_damaged"));
            return false;
        }
    }
    const bool direct = !decoder.isEncoded();
    const qint64 slice = !direct && limit.bytes < 0 ? encodedSlice : reply->bytesAvailable();
    QByteArray &into = direct ? target : raw;
    const int start = direct ? target.size() : 0;
    into.resize(start + int(slice));
    const qint64 read = qMax<qint64>(reply->read(into.data() + start, slice), 0);
    into.resize(start + int(read));
    rawBytes += read;
    if (rawBytes - stallMark >= TransferLimits::stallBytes) {
        stallMark = rawBytes;
        stallTimer.start();
    }
    if (direct)
        return keepWithinLimit(read);
    const bool decoded = decoder.decode(raw, [&](const char *data, int size) {
        if (!keepWithinLimit(size))
            return false;
        target.append(data, size);
        return true;
    });
    if (!decoded && failureText.isEmpty())
        fail(QStringLiteral("Network !! ") + loggedAddress(reply->url())
                 + QStringLiteral(" sent a damaged compressed body: the reply was dropped."),
             playerText("download_damaged"));
    return decoded;
}

bool ReplyBody::keepWithinLimit(qint64 size)
{
    decodedBytes += size;
    if (limit.bytes < 0 || decodedBytes <= limit.bytes)
        return true;
    fail(QStringLiteral("Network !! ") + loggedAddress(reply->url()) + QStringLiteral(" sent more than ")
             + sizeText(limit.bytes) + QStringLiteral(", the limit for ") + QLatin1String(limit.name)
             + QStringLiteral(": the reply was dropped."),
         playerText("download_too_large"));
    return false;
}

bool ReplyBody::hasWaitingBytes() const
{
    return failureText.isEmpty() && reply->bytesAvailable() > 0;
}

bool ReplyBody::isWhole() const
{
    // The network layer may report a body cut short by the server as complete.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    return decoder.isComplete() && (!announced.isValid() || announced.toLongLong() == rawBytes);
}

const QString &ReplyBody::failure() const
{
    return failureText;
}

void ReplyBody::fail(const QString &logText, const QString &reason)
{
    stallTimer.stop();
    failureText = reason;
    writeLog(logText);
}

void ReplyBody::onStallTimeout()
{
    fail(QStringLiteral("Network !! ") + loggedAddress(reply->url()) + QStringLiteral(" sent less than ")
             + sizeText(TransferLimits::stallBytes) + QStringLiteral(" in ")
             + QString::number(TransferLimits::stallTimeoutMs / 1000) + QStringLiteral(" s: the request was given up."),
         playerText("download_stalled"));
    emit stalled();
}
