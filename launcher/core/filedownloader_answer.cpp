#include "filedownloader.h"

#include "diskwriter.h"
#include "replybody.h"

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

// Looks at the answer before its body: false when the transfer ended or started again here.
bool FileDownloader::takeHead()
{
    if (headTaken)
        return true;
    headTaken = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!partAsked.isEmpty())
        return takePartHead(status);
    if (resumable)
        return takeResumableHead(status);
    emit responseStarted(announcedLength(*reply));
    return reply && !closing;
}

bool FileDownloader::takePartHead(int status)
{
    // An error status is reported by the reply itself once it ends.
    if (status >= 400) {
        bodyDropped = true;
        return true;
    }
    part = parseContentRange(reply->rawHeader("Content-Range"));
    if (status != 206 || !part.isValid() || isEncoded(*reply)) {
        part = ContentRange();
        abandon(partRefused);
        return false;
    }
    emit responseStarted(part.total);
    return reply && !closing;
}

bool FileDownloader::takeResumableHead(int status)
{
    const bool restAsked = resumeOffset > 0;
    if (status >= 300 && status < 400) {
        abandon(QStringLiteral("The server answered %1 instead of sending the file.").arg(status));
        return false;
    }
    if (restAsked && status == 206) {
        const ContentRange range = parseContentRange(reply->rawHeader("Content-Range"));
        const bool theRest = range.first == resumeOffset && (range.total < 0 || range.last + 1 == range.total);
        if (theRest && isSameVersion(storedVersion, *reply) && !isEncoded(*reply)) {
            kept = resumeOffset;
            emit responseStarted(range.total);
            return reply && !closing;
        }
    }
    // Not the rest of the version held: the whole file, from the start. An error status is
    // left to end on its own first, as the reply would report it twice if aborted now.
    if (restAsked && status == 416) {
        startOverAtEnd = true;
        bodyDropped = true;
        return true;
    }
    if (restAsked && status == 206) {
        startOver();
        return false;
    }
    if (status == 206) {
        abandon(partRefused);
        return false;
    }
    // An error page has no place in the file; the reply reports the error when it ends.
    if (status < 200 || status >= 300) {
        bodyDropped = true;
        return true;
    }
    const bool hadBytes = bytesOnDisk > 0;
    const QString path = outputPath;
    const QUrl address = url;
    // A body the server compressed on the way cannot be continued byte for byte.
    const FileVersion version = isEncoded(*reply) ? FileVersion() : versionOf(*reply);
    bytesOnDisk = 0;
    writer->run([hadBytes, path, address, version](QFile &file) {
        if (hadBytes && !(file.resize(0) && file.seek(0)))
            return file.errorString();
        saveResumeRecord(path, address, version);
        return QString();
    });
    emit responseStarted(announcedLength(*reply));
    return reply && !closing;
}

void FileDownloader::startOver()
{
    startOverAtEnd = false;
    bodyDropped = false;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    resumeOffset = 0;
    headTaken = false;
    startDownload();
}
