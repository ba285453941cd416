/*
 * Judges an answer by its status and headers, then lets the transfer go on, fails it, or asks
 * again for the whole file. drain runs takeHead before taking body bytes, and metaDataChanged can
 * bring it sooner. After a false return the caller must stop, since the reply may be gone or
 * replaced.
 */
#include "filedownloader.h"

#include "diskwriter.h"
#include "replybody.h"

#include <QCoreApplication>
#include <QNetworkRequest>

// What the answer's head makes of a transfer, before any of its body is taken.

namespace {

const QString partRefused = QStringLiteral("The server did not send the part of the file asked for.");

bool isEncoded(const QNetworkReply &reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

qint64 announcedLength(const QNetworkReply &reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

} // namespace

// startDownload sends Accept-Encoding by this same test, so the check in takeHead matches what was
// asked.
bool FileDownloader::asksForStoredBytes() const
{
    return !inMemory || !partAsked.isEmpty();
}

// Looks at the answer before its body: false when the transfer ended or started again here.
bool FileDownloader::takeHead()
{
    if (headTaken)
        return true;
    // Set before responseStarted is emitted, so a call coming in from a handler does not judge the
    // head again.
    headTaken = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Asked for as stored, a compressed body could inflate past any disk; an error page is
    // dropped anyway.
    if (asksForStoredBytes() && status < 300 && isEncoded(*reply)) {
        body->refuse(QStringLiteral("sent the file compressed (Content-Encoding: ")
                         + QString::fromLatin1(reply->rawHeader("Content-Encoding").trimmed())
                         + QStringLiteral(") although it was asked for as stored: the reply was dropped."),
                     QCoreApplication::translate("QObject", "download_encoding_refused"));
        abandon(body->failure());
        return false;
    }
    if (!partAsked.isEmpty())
        return takePartHead(status);
    if (resumable)
        return takeResumableHead(status);
    if (!inMemory && isErrorStatus(status)) {
        refuseErrorStatus();
        return false;
    }
    emit responseStarted(announcedLength(*reply));
    // A handler may have cancelled: that clears reply in memory mode and sets closing in file
    // mode, so both are tested.
    return reply && !closing;
}

bool FileDownloader::takePartHead(int status)
{
    if (isErrorStatus(status)) {
        refuseErrorStatus();
        return false;
    }
    part = parseContentRange(reply->rawHeader("Content-Range"));
    if (status != 206 || !part.isValid()) {
        part = ContentRange();
        refusePart();
        return false;
    }
    emit responseStarted(part.total);
    return reply && !closing;
}

bool FileDownloader::takeResumableHead(int status)
{
    const bool restAsked = resumeOffset > 0;
    if (restAsked && status == 206) {
        const ContentRange range = parseContentRange(reply->rawHeader("Content-Range"));
        // With 1000 bytes held, 1000-4999/5000 passes, since 4999 + 1 is the total; 1000-2999/5000
        // would leave the end missing. An unknown total is accepted.
        const bool theRest = range.first == resumeOffset && (range.total < 0 || range.last + 1 == range.total);
        if (theRest && isSameVersion(storedVersion, *reply)) {
            kept = resumeOffset;
            emit responseStarted(range.total);
            return reply && !closing;
        }
    }
    // Not the rest of the version held: the whole file, from the start.
    if (restAsked && (status == 206 || status == 416)) {
        // The next request has resumeOffset 0, so its answer cannot come back here: one restart at
        // most.
        startOver();
        return false;
    }
    if (status == 206) {
        refusePart();
        return false;
    }
    if (isErrorStatus(status)) {
        refuseErrorStatus();
        return false;
    }
    const bool hadBytes = bytesOnDisk > 0;
    const QString path = outputPath;
    const QUrl address = url;
    const FileVersion version = versionOf(*reply);
    bytesOnDisk = 0;
    // The old bytes go before the new record is saved; the other way round, an interruption could
    // leave them under the new version's record, and a later resume would append to them. The job
    // captures copies, so it reads no member of the downloader.
    writer->run([hadBytes, path, address, version](QFile &file) {
        if (hadBytes && !(file.resize(0) && file.seek(0)))
            return file.errorString();
        saveResumeRecord(path, address, version);
        return QString();
    });
    emit responseStarted(announcedLength(*reply));
    return reply && !closing;
}

// Redirects left unfollowed count too, and so does 0, which toInt gives when there is no status.
bool FileDownloader::isErrorStatus(int status)
{
    return status < 200 || status >= 300;
}

// An error page has no place in a file, and a server may send one without end: the transfer
// ends at the head.
void FileDownloader::refuseErrorStatus()
{
    const QString status = ReplyBody::statusText(*reply);
    body->refuse(QStringLiteral("answered ") + status + QLatin1Char('.'),
                 QCoreApplication::translate("QObject", "download_server_answered").arg(status));
    abandon(body->failure());
}

void FileDownloader::refusePart()
{
    const QString asked = partAsked.isEmpty() ? QStringLiteral("the whole file") : QString::fromLatin1(partAsked);
    body->refuse(QStringLiteral("answered %1 with Content-Range \"%2\" to a request for %3: the reply was dropped.")
                     .arg(ReplyBody::statusText(*reply), QString::fromLatin1(reply->rawHeader("Content-Range")), asked),
                 partRefused);
    abandon(body->failure());
}

void FileDownloader::startOver()
{
    // Cut off first, so the aborted reply cannot reach onFinished and end the transfer.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    // bytesOnDisk keeps its value, so takeResumableHead still empties the file once the new answer
    // is accepted.
    resumeOffset = 0;
    headTaken = false;
    startDownload();
}
