/*
 * Follows one network reply from its head to a verdict: arrived whole, or failed with a reason.
 * The owner calls take as data comes in; it reads the raw bytes, decodes them if need be and holds
 * the result to the size limit. Two timers and the check of the head can end the transfer between
 * those calls, and then signal the owner through giveUp. The failures found by these checks meet
 * in fail, where failureText marks the transfer as failed and lineWritten keeps the log to one
 * line.
 */
#include "replybody.h"

#include "eventlog.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

namespace {

const QString incompleteBody = QStringLiteral("The connection closed before the whole file arrived.");

// Uses the largest unit that divides the size without a remainder, so the text is exact: 65536
// gives "64 KiB", 1500 stays "1500 bytes".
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

// Qt's error texts may quote the whole address, query and all.
QString errorTextOf(const QNetworkReply &reply)
{
    QString text = reply.errorString();
    const QString address = ReplyBody::loggedAddress(reply.url());
    // The address may be quoted in its readable or its percent-encoded spelling, so both are
    // replaced by the stripped one.
    for (const QString &written : {reply.url().toString(), reply.url().toString(QUrl::FullyEncoded)})
        text.replace(written, address);
    return text;
}

} // namespace

void ReplyBody::prepare(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A redirect's body is the redirect's, never the document asked for: refused in checkHead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The value Qt sends by default; set here, it makes Qt pass the body on as it came.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
}

QString ReplyBody::loggedAddress(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
}

QString ReplyBody::statusText(const QNetworkReply &reply)
{
    const QString code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toString();
    const QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    return phrase.isEmpty() ? code : code + QLatin1Char(' ') + phrase;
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
    connect(&stallTimer, &QTimer::timeout, this, [this] {
        giveUp(QStringLiteral("sent less than ") + sizeText(TransferLimits::stallBytes) + QStringLiteral(" in ")
                   + QString::number(TransferLimits::stallTimeoutMs / 1000) + QStringLiteral(" s: the request was given up."),
               playerText("download_stalled"));
    });
    connect(reply, &QNetworkReply::finished, &stallTimer, &QTimer::stop);
    // Started with the request, so the wait for the first byte counts as a stall too.
    stallTimer.start();
    // Unlike the stall timer this one is not restarted by arriving data, so a server that sends
    // just enough to avoid a stall still runs into it. A limit of zero or less means no deadline.
    if (limit.deadlineMs > 0) {
        deadlineTimer.setSingleShot(true);
        deadlineTimer.setTimerType(Qt::PreciseTimer);
        deadlineTimer.setInterval(limit.deadlineMs);
        connect(&deadlineTimer, &QTimer::timeout, this, [this] {
            giveUp(QStringLiteral("did not send the whole reply within ") + QString::number(this->limit.deadlineMs / 1000)
                       + QStringLiteral(" s: the request was given up."),
                   playerText("download_too_slow"));
        });
        connect(reply, &QNetworkReply::finished, &deadlineTimer, &QTimer::stop);
        deadlineTimer.start();
    }
    // Connected before the owner's own slots, so a refused head is dealt with first.
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyBody::checkHead);
    connect(reply, &QNetworkReply::sslErrors, this, &ReplyBody::onSslErrors);
    connect(reply, &QNetworkReply::finished, this, &ReplyBody::onFinished);
}

bool ReplyBody::take(QByteArray &target)
{
    if (!failureText.isEmpty())
        return false;
    // The encoding is read at the first call, not in the constructor, because the headers have not
    // arrived when the reply is wrapped.
    if (!started) {
        started = true;
        const QByteArray encoding = reply->rawHeader("Content-Encoding");
        if (!decoder.start(encoding)) {
            refuse(QStringLiteral("sent a body in the unknown encoding \"") + QString::fromLatin1(encoding)
                       + QStringLiteral("\": the reply was dropped."),
                   playerText("download_damaged"));
            return false;
        }
    }
    const bool direct = !decoder.isEncoded();
    const qint64 available = reply->bytesAvailable();
    // A body without encoding goes straight behind what target already holds, which saves a copy.
    // A compressed one goes through raw, which is overwritten from its start on each call.
    QByteArray &into = direct ? target : raw;
    const int start = direct ? target.size() : 0;
    into.resize(start + int(available));
    // read() may return fewer bytes than asked for, or -1 on an error, which counts as 0. The
    // second resize cuts off the part that was not filled.
    const qint64 read = qMax<qint64>(reply->read(into.data() + start, available), 0);
    into.resize(start + int(read));
    rawBytes += read;
    // Progress is measured in bytes as they arrived, before decoding. The mark moves to the
    // current total: if stallBytes were 1000, totals of 600 and 1300 would restart the timer at
    // 1300, and the next restart would need 2300.
    if (rawBytes - stallMark >= TransferLimits::stallBytes) {
        stallMark = rawBytes;
        stallTimer.start();
    }
    // Here the bytes are already in target when the limit is checked, so after a false the owner
    // must discard what it holds, as PendingReply does.
    if (direct)
        return keepWithinLimit(read);
    const bool decoded = decoder.decode(raw, [&](const char *data, int size) {
        // Checked piece by piece before the append, so a small compressed body that unpacks to a
        // huge one cannot fill the memory through target.
        if (!keepWithinLimit(size))
            return false;
        target.append(data, size);
        return true;
    });
    // Decoding also stops when the size limit refuses a piece. The reason is then already set and
    // must not be replaced by that of a damaged body.
    if (!decoded && failureText.isEmpty())
        refuse(QStringLiteral("sent a damaged compressed body: the reply was dropped."), playerText("download_damaged"));
    return decoded;
}

// Counts the body's size after decoding, over all calls. A negative limit means none; a total
// equal to the limit still passes.
bool ReplyBody::keepWithinLimit(qint64 size)
{
    decodedBytes += size;
    if (limit.bytes < 0 || decodedBytes <= limit.bytes)
        return true;
    refuse(QStringLiteral("sent more than ") + sizeText(limit.bytes) + QStringLiteral(", the limit for ")
               + QLatin1String(limit.name) + QStringLiteral(": the reply was dropped."),
           playerText("download_too_large"));
    return false;
}

// To be called after the last take, since bytes still waiting in the reply are not in rawBytes and
// would look like a body cut short.
bool ReplyBody::arrivedWhole()
{
    if (!failureText.isEmpty())
        return false;
    // The network layer may report a body cut short by the server as complete.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // Both numbers count the body as sent, still compressed. With 1000 bytes announced and 600
    // taken the transfer fails; a reply without an announced length skips this check.
    if (announced.isValid() && announced.toLongLong() != rawBytes) {
        refuse(QStringLiteral("sent %1 of the %2 bytes it announced: the reply was dropped.")
                   .arg(rawBytes)
                   .arg(announced.toLongLong()),
               incompleteBody);
        return false;
    }
    if (!decoder.isComplete()) {
        refuse(QStringLiteral("ended its compressed body before the end of the stream: the reply was dropped."), incompleteBody);
        return false;
    }
    return true;
}

const QString &ReplyBody::failure() const
{
    return failureText;
}

void ReplyBody::refuse(const QString &what, const QString &reason)
{
    fail(QStringLiteral("Network !! ") + loggedAddress(reply->url()) + QLatin1Char(' ') + what, reason);
}

void ReplyBody::fail(const QString &logText, const QString &reason)
{
    // Stopped first, so that a transfer that has failed is not given up a second time by a timer.
    stallTimer.stop();
    deadlineTimer.stop();
    // The reason doubles as the mark of failure that take, arrivedWhole and checkHead test, so it
    // must not be empty.
    failureText = reason;
    // One line per failed transfer: a body dropped after its error status was logged adds none.
    if (!lineWritten)
        writeLog(logText);
    lineWritten = true;
}

void ReplyBody::giveUp(const QString &what, const QString &reason)
{
    // Recorded before the signal, so that an owner asking for failure() in its slot finds the
    // reason.
    refuse(what, reason);
    emit givenUp();
}

// Redirects are not followed: the document is fetched from the address the launcher was given.
void ReplyBody::checkHead()
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The head may be reported more than once, and only the first refusal counts. A reply without
    // an HTTP status reads as 0 and passes.
    if (!failureText.isEmpty() || status < 300 || status >= 400)
        return;
    const QByteArray location = reply->rawHeader("Location");
    const QString target = location.isEmpty()
                               ? QString()
                               : QStringLiteral(", a redirect to ")
                                     + loggedAddress(reply->url().resolved(QUrl::fromEncoded(location.trimmed())));
    giveUp(QStringLiteral("answered ") + statusText(*reply) + target
               + QStringLiteral(": redirects are not followed, the reply was dropped."),
           playerText("download_redirect_refused"));
}

// The texts are only collected. Nothing here tells Qt to ignore the errors, so they are kept for
// the line onFinished writes about the failed request.
void ReplyBody::onSslErrors(const QList<QSslError> &errors)
{
    for (const QSslError &error : errors)
        handshakeErrors << error.errorString();
}

// An error status or a network failure, which the owner reports to its caller in its own way.
// A reply the owner aborted is the owner's to log.
void ReplyBody::onFinished()
{
    const QNetworkReply::NetworkError code = reply->error();
    if (lineWritten || code == QNetworkReply::OperationCanceledError)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString text;
    // Tested before the network error, because Qt reports an error status as a network error as
    // well and the status says more.
    if (status >= 400) {
        text = QStringLiteral("answered ") + statusText(*reply) + QLatin1Char('.');
    } else if (code != QNetworkReply::NoError) {
        text = QStringLiteral("failed: ") + errorTextOf(*reply) + QStringLiteral(" (")
               + QLatin1String(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code)) + QLatin1Char(')');
        if (!handshakeErrors.isEmpty())
            text += QStringLiteral("; the TLS handshake failed: ") + handshakeErrors.join(QStringLiteral("; "));
        text += QLatin1Char('.');
    } else {
        return;
    }
    writeLog(QStringLiteral("Network !! ") + loggedAddress(reply->url()) + QLatin1Char(' ') + text);
    lineWritten = true;
}
