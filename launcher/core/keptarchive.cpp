#include "keptarchive.h"

#include "atomicsave.h"
#include "eventlog.h"
#include "resumerecord.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

const QByteArray recordMark = "tavrix-archive 1";
constexpr qint64 recordLimit = 4096;

// What the record says of the archive as it is now: its address, size and time of change.
QByteArray recordOf(const QString &archivePath, const QUrl &url)
{
    const QFileInfo archive(archivePath);
    return recordMark + "\naddress " + addressDigest(url) + "\nsize " + QByteArray::number(archive.size())
           + "\nmodified " + QByteArray::number(archive.lastModified().toMSecsSinceEpoch()) + '\n';
}

} // namespace

QString keptArchiveRecordPath(const QString &archivePath)
{
    return archivePath + QStringLiteral(".tavrix-complete");
}

bool saveKeptArchiveRecord(const QString &archivePath, const QUrl &url)
{
    const QString path = keptArchiveRecordPath(archivePath);
    QFile::remove(path);
    const QString error = saveFileAtomically(path, recordOf(archivePath, url));
    if (!error.isEmpty())
        writeLog(QStringLiteral("Base game !! Couldn't save the record of the kept archive %1: %2").arg(path, error));
    return error.isEmpty();
}

bool isKeptArchive(const QString &archivePath, const QUrl &url)
{
    const QFileInfo archive(archivePath);
    if (!archive.isFile() || archive.isSymLink() || archive.size() == 0)
        return false;
    QFile record(keptArchiveRecordPath(archivePath));
    return record.open(QIODevice::ReadOnly) && record.read(recordLimit) == recordOf(archivePath, url);
}

void removeKeptArchive(const QString &archivePath)
{
    QFile::remove(archivePath);
    QFile::remove(keptArchiveRecordPath(archivePath));
}
