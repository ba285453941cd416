/*
 * Remembers, in a small file beside a partial download, which version of the document its bytes
 * belong to. versionOf takes that version from a reply and saveResumeRecord stores it with a
 * digest of the address. Later readResumeRecord hands it back, but only if the mark, the address
 * and the header line all fit, and isSameVersion compares it with a new reply.
 */
#include "resumerecord.h"

#include "atomicsave.h"
#include "eventlog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QUrl>

namespace {

const QByteArray recordMark = "tavrix-resume 1";
constexpr qint64 recordLimit = 4096;

// A header value sent back as it came: printable, one line, of sane length.
bool isPlainValue(const QByteArray &value)
{
    if (value.isEmpty() || value.size() > 1024)
        return false;
    for (const char c : value) {
        // Where char is signed, bytes above 0x7f are negative and fail the first test; elsewhere
        // they fail the second. A line break fails too, so a value cannot add lines to the record.
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

} // namespace

QByteArray addressDigest(const QUrl &url)
{
    return QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
}

FileVersion versionOf(const QNetworkReply &reply)
{
    const QByteArray etag = reply.rawHeader("ETag").trimmed();
    // A weak tag names content that may differ byte for byte: no base for appending.
    if (isPlainValue(etag) && !etag.startsWith("W/"))
        return FileVersion{"ETag", etag};
    const QByteArray modified = reply.rawHeader("Last-Modified").trimmed();
    if (isPlainValue(modified))
        return FileVersion{"Last-Modified", modified};
    return FileVersion();
}

bool isSameVersion(const FileVersion &stored, const QNetworkReply &reply)
{
    const QByteArray sent = reply.rawHeader(stored.header).trimmed();
    // A reply that leaves the header out does not contradict the record and counts as the same
    // version.
    return sent.isEmpty() || sent == stored.value;
}

QString resumeRecordPath(const QString &partialPath)
{
    return partialPath + QStringLiteral(".resume");
}

FileVersion readResumeRecord(const QString &partialPath, const QUrl &url)
{
    QFile file(resumeRecordPath(partialPath));
    if (!file.open(QIODevice::ReadOnly))
        return FileVersion();
    const QList<QByteArray> lines = file.read(recordLimit).split('\n');
    // The line end after the last entry yields a fourth, empty piece, so three is a minimum and
    // not the exact count.
    if (lines.size() < 3 || lines.at(0) != recordMark || lines.at(1) != "address " + addressDigest(url))
        return FileVersion();
    const int blank = lines.at(2).indexOf(' ');
    const FileVersion version{lines.at(2).left(blank), lines.at(2).mid(blank + 1)};
    // Without a blank both halves hold the entire line, hence the separate test for it.
    if (blank < 0 || (version.header != "ETag" && version.header != "Last-Modified") || !isPlainValue(version.value))
        return FileVersion();
    return version;
}

bool saveResumeRecord(const QString &partialPath, const QUrl &url, const FileVersion &version)
{
    const QString path = resumeRecordPath(partialPath);
    // Gone first: a record that cannot be replaced must not speak for the new content.
    QFile::remove(path);
    // With no usable version there is nothing to store, and having no record counts as success.
    if (!version.isKnown())
        return true;
    const QString error = saveFileAtomically(
        path, recordMark + "\naddress " + addressDigest(url) + '\n' + version.header + ' ' + version.value + '\n');
    if (!error.isEmpty())
        writeLog(QStringLiteral("Download !! Couldn't save the resume record %1: %2").arg(path, error));
    return error.isEmpty();
}
