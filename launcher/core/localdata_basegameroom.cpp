/*
 * Works out how much room the unpacked base game takes before the archive is downloaded, and
 * checks a space requirement against the disk. The size comes from the zip's own directory,
 * fetched by range requests: first the archive's tail, then, when the directory starts before that
 * tail, one more request for the directory alone. A size that cannot be learned comes back as -1,
 * which callers count as zero, so the download can still go ahead.
 */
#include "localdata.h"

#include "byterange.h"
#include "eventlog.h"
#include "filedownloader.h"
#include "fileutil.h"
#include "zipdirectory.h"

#include <QStorageInfo>
#include <QUrl>

namespace {

// The end records with a comment of any length, and the whole directory of a small archive.
constexpr qint64 tailBytes = 128 * 1024;

// One part of the archive; empty, with the reason, when the server did not send just that.
QByteArray fetchPart(const QUrl &url, const QByteArray &range, ContentRange &received, QString &failure)
{
    // The handler only ever sets failure, so it must come in empty: a text left from an earlier
    // part would turn a good reply into an empty one.
    FileDownloader part(url, range, TransferLimits::archiveDirectory);
    QObject::connect(&part, &FileDownloader::downloadError, [&failure](const QString &error) { failure = error; });
    part.waitUntilDownloaded();
    received = part.receivedRange();
    return failure.isEmpty() ? part.downloadedData() : QByteArray();
}

} // namespace

qint64 LocalData::unpackedArchiveSize(const QUrl &archiveUrl)
{
    QString failure;
    ContentRange tailRange;
    const QByteArray tail = fetchPart(archiveUrl, lastBytesRange(tailBytes), tailRange, failure);
    const ZipDirectoryPlace place = failure.isEmpty() ? locateZipDirectory(tail, tailRange.first) : ZipDirectoryPlace();
    QByteArray directory;
    // Offsets count from the start of the archive. If the tail starts at 868928, a directory at
    // 900000 is cut from position 31072 of it.
    if (place.isValid() && place.offset >= tailRange.first) {
        directory = tail.mid(int(place.offset - tailRange.first), int(place.size));
    } else if (place.isValid()) {
        ContentRange received;
        directory = fetchPart(archiveUrl, rangeOf(place.offset, place.offset + place.size - 1), received, failure);
        // Bytes from another place would be read as directory entries; clearing them makes the
        // size test below fail.
        if (received.first != place.offset)
            directory.clear();
    }
    // A directory cut short would give too small a sum, so only a complete one is counted.
    const qint64 unpacked = place.isValid() && directory.size() == place.size ? unpackedSizeOf(directory, place.entries) : -1;
    if (unpacked >= 0)
        writeLog(QStringLiteral("downloadBaseGameArchive | the archive's files take %1 bytes unpacked").arg(unpacked));
    else
        writeLog(QStringLiteral("downloadBaseGameArchive | the unpacked size is not known: ")
                 + (failure.isEmpty() ? QStringLiteral("the archive's directory cannot be read") : failure));
    return unpacked;
}

bool LocalData::hasRoomForBaseGame(const QString &folder, qint64 bytesNeeded, qint64 unpackedBytes)
{
    const qint64 available = QStorageInfo(folder).bytesAvailable();
    writeLog(QStringLiteral("downloadBaseGameArchive | %1 bytes needed in %2 (%3 of them unpacked), %4 bytes free")
                 .arg(bytesNeeded)
                 .arg(folder)
                 .arg(qMax<qint64>(0, unpackedBytes))
                 .arg(available));
    const qint64 shortfall = diskSpaceShortfall(folder, bytesNeeded);
    if (shortfall > 0)
        writeLog(QStringLiteral("FileDownloader !! not enough space on the disk for ") + baseGameArchiveName
                 + QStringLiteral(": %1 bytes more needed").arg(shortfall));
    return shortfall <= 0;
}
