#include "safeunzip.h"

#include "fileutil.h"
#include "zipentryreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTextCodec>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace {

// Unix file types in the upper half of an entry's external attributes; 0 when the
// archiver gave none.
const quint32 fileTypeMask = 0170000;
const quint32 regularFileType = 0100000;
const quint32 directoryType = 0040000;
const int chunkSize = 1 << 20;
// A disk stores files in whole blocks.
constexpr qint64 blockSize = 4096;
// Deflate makes at most this many bytes of one, and a little more at the end of a stream.
constexpr quint64 deflateRatio = 1032;
constexpr quint64 deflateSlack = 1024;
constexpr int storedMethod = 0;
constexpr int deflatedMethod = 8;
// Per entry, what this run created: bit 0 its file, the bits above how many folders of its
// path, counted up from its own folder.
constexpr char createdFile = 1;
constexpr int mostFolderLevels = 127;

quint32 unixMode(const QuaZipFileInfo64 &info)
{
    return info.externalAttr >> 16;
}

bool isFolderEntry(const QuaZipFileInfo64 &info)
{
    return info.name.endsWith(QLatin1Char('/'));
}

// The entry's name as a path below the target folder, spelled as this system reads it.
QString relativePathOf(const QuaZipFileInfo64 &info)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(info.name));
}

// Why an entry may not be unpacked; empty when it may.
QString entryProblem(const QuaZipFileInfo64 &info)
{
    const QString &name = info.name;
    if (name.isEmpty())
        return QStringLiteral("it has no name");
    const quint32 type = unixMode(info) & fileTypeMask;
    if (type != 0 && type != regularFileType && type != directoryType)
        return QStringLiteral("it is a symbolic link or another special file");
    const bool driveLetter = name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter();
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || driveLetter)
        return QStringLiteral("its name is absolute");
    // Both separators count: the archive may come from either kind of system.
    const QString slashed = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("its name leads out of the folder");
    // "." would be written beside the folder, under the folder's own name.
    const QString cleaned = QDir::cleanPath(slashed);
    if (cleaned.isEmpty() || cleaned == QLatin1String("."))
        return QStringLiteral("its name stands for the folder itself");
    return QString();
}

bool isLink(const QFileInfo &info)
{
    return info.isSymbolicLink() || info.isJunction();
}

// The first symbolic link that writing the entry would pass through, relative to the
// folder; empty when there is none. A file entry may replace a link, which writes nothing
// through it, so only the folders on its way count.
QString linkOnTheWay(const QDir &target, const QuaZipFileInfo64 &info)
{
    const QStringList parts = relativePathOf(info).split(QLatin1Char('/'));
    const int folders = isFolderEntry(info) ? parts.size() : parts.size() - 1;
    QString relative;
    for (int i = 0; i < folders; ++i) {
        relative += (i ? QStringLiteral("/") : QString()) + parts.at(i);
        const QFileInfo part(target.absoluteFilePath(relative));
        if (isLink(part))
            return relative;
        if (!part.exists())
            return QString();
    }
    return QString();
}

QString entryError(const QuaZipFileInfo64 &info, const QString &what)
{
    return QStringLiteral("entry \"%1\": %2").arg(info.name, what);
}

// The entry's recorded mode may only take permissions away from those the umask gave the
// new file (execution follows reading); the owner keeps reading and writing, so later
// checks can replace the file, and nobody else ever gets to write.
QFileDevice::Permissions unpackedPermissions(const QuaZipFileInfo64 &info, QFileDevice::Permissions created)
{
    QFileDevice::Permissions allowed = created;
    if (created & QFileDevice::ReadOwner)
        allowed |= QFileDevice::ExeOwner;
    if (created & QFileDevice::ReadGroup)
        allowed |= QFileDevice::ExeGroup;
    if (created & QFileDevice::ReadOther)
        allowed |= QFileDevice::ExeOther;
    const QFileDevice::Permissions wanted = (unixMode(info) & 0777) ? info.getPermissions() & allowed : created;
    return (wanted | QFileDevice::ReadOwner | QFileDevice::WriteOwner)
           & ~(QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

enum class CopyOutcome { Copied, Damaged, WriteFailed };

// Copies the entry's content to output, reporting why it broke off.
CopyOutcome copyEntry(QuaZipFile &entry, QFile &output, const QuaZipFileInfo64 &info, QString &error)
{
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (;;) {
        // The zip library reads no further than the size the directory tells.
        const qint64 count = entry.read(buffer.data(), chunkSize);
        if (count < 0) {
            error = entryError(info, QStringLiteral("is damaged"));
            return CopyOutcome::Damaged;
        }
        if (count == 0)
            break;
        if (output.write(buffer.constData(), count) != count) {
            error = entryError(info, QStringLiteral("cannot write %1: %2").arg(output.fileName(), output.errorString()));
            return CopyOutcome::WriteFailed;
        }
    }
    entry.close();
    if (entry.getZipError() != UNZ_OK) {
        error = entryError(info, QStringLiteral("is damaged (its checksum differs)"));
        return CopyOutcome::Damaged;
    }
    output.setPermissions(unpackedPermissions(info, output.permissions()));
    if (!output.flush()) {
        error = entryError(info, QStringLiteral("cannot write %1: %2").arg(output.fileName(), output.errorString()));
        return CopyOutcome::WriteFailed;
    }
    return CopyOutcome::Copied;
}

// A write that failed for want of room says so, with the figures; any other is the folder's.
void noteWriteFailure(const QuaZipFileInfo64 &info, const QString &folder, qint64 bytesNeeded, SafeUnzipResult &result)
{
    result.spaceShortfall = diskSpaceShortfall(folder, bytesNeeded);
    result.failure = result.spaceShortfall > 0 ? SafeUnzipResult::Failure::Room : SafeUnzipResult::Failure::Folder;
    if (result.spaceShortfall > 0)
        result.error = entryError(info, QStringLiteral("does not fit on the disk of %1 (%2 bytes more needed)")
                                            .arg(folder)
                                            .arg(result.spaceShortfall));
}

// Unpacks the archive's current entry beside path and renames it into place when whole.
// Nothing is synced to disk: the launcher verifies game files by their checksums anyway,
// and a sync per file would double the time of a large installation.
bool extractCurrentEntry(QuaZip &zip, const QuaZipFileInfo64 &info, const QString &path, SafeUnzipResult &result)
{
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly)) {
        result.error = entryError(info, QStringLiteral("cannot be read (error %1)").arg(entry.getZipError()));
        result.failure = SafeUnzipResult::Failure::Archive;
        return false;
    }
    const QString folder = QFileInfo(path).path();
    const qint64 size = qMax<qint64>(qint64(info.uncompressedSize), 1);
    // A part left by an interrupted run is never trusted: it is replaced, not followed.
    QFile output;
    if (!openPartialFile(output, path)) {
        result.error = entryError(info, QStringLiteral("cannot create %1: %2").arg(output.fileName(), output.errorString()));
        noteWriteFailure(info, folder, size, result);
        return false;
    }
    const CopyOutcome outcome = copyEntry(entry, output, info, result.error);
    output.close();
    bool ok = outcome == CopyOutcome::Copied;
    QString renameError;
    if (ok && !moveIntoPlace(output.fileName(), path, renameError)) {
        result.error = entryError(info, QStringLiteral("cannot replace %1: %2").arg(path, renameError));
        ok = false;
    }
    if (!ok)
        output.remove();
    if (outcome == CopyOutcome::Damaged)
        result.failure = SafeUnzipResult::Failure::Archive;
    else if (!ok)
        noteWriteFailure(info, folder, size, result);
    return ok;
}

// Why the sizes the directory tells for an entry cannot be true; empty when they can. A
// directory that tells more than the data holds would have the player free room for nothing.
QString sizeProblem(const QuaZipFileInfo64 &info, qint64 archiveSize)
{
    if (info.compressedSize > quint64(archiveSize))
        return QStringLiteral("its directory tells more bytes than the archive holds");
    if (info.method == storedMethod && info.uncompressedSize != info.compressedSize)
        return QStringLiteral("its directory tells a size that its stored bytes do not have");
    if (info.method == deflatedMethod && info.uncompressedSize > info.compressedSize * deflateRatio + deflateSlack)
        return QStringLiteral("its directory tells a size that its compressed bytes cannot hold");
    return QString();
}

// The room an entry's file takes on the disk.
qint64 roomTaken(const QuaZipFileInfo64 &info)
{
    return isFolderEntry(info) ? 0 : qint64((info.uncompressedSize + blockSize - 1) / blockSize * blockSize);
}

// The path itself when it exists, else its nearest folder that does: where its disk is told.
QString existingFolderOf(QString path)
{
    while (!QFileInfo::exists(path) && QFileInfo(path).path() != path)
        path = QFileInfo(path).path();
    return path;
}

// How many folders of the path, counted up from its end, do not exist yet.
int missingFolderLevels(QString path)
{
    int levels = 0;
    while (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink() && QFileInfo(path).path() != path) {
        ++levels;
        path = QFileInfo(path).path();
    }
    return levels;
}

QString entryPath(const QDir &target, const QuaZipFileInfo64 &info)
{
    return QDir::cleanPath(target.absoluteFilePath(relativePathOf(info)));
}

QString entryFolder(const QDir &target, const QuaZipFileInfo64 &info)
{
    const QString path = entryPath(target, info);
    return isFolderEntry(info) ? path : QFileInfo(path).path();
}

bool readFailed(const QuaZip &zip)
{
    return zip.getZipError() != UNZ_OK && zip.getZipError() != UNZ_END_OF_LIST_OF_FILE;
}

void failForArchive(SafeUnzipResult &result, const QString &error)
{
    result.error = error;
    result.failure = SafeUnzipResult::Failure::Archive;
}

// Checks every entry before anything is written, and that the files fit on the disk as the
// directory tells their sizes; counts the entries.
bool checkEntries(QuaZip &zip, ZipEntryReader &reader, const QString &archivePath, const QDir &target, qint64 &entries, SafeUnzipResult &result)
{
    const qint64 archiveSize = QFileInfo(archivePath).size();
    const QString disk = existingFolderOf(target.absolutePath());
    const qint64 available = QStorageInfo(disk).bytesAvailable();
    qint64 needed = 0;
    QString firstNotFitting;
    QuaZipFileInfo64 info;
    if (!reader.restart()) {
        failForArchive(result, QStringLiteral("cannot read the list of files of %1").arg(archivePath));
        return false;
    }
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (!reader.next(info)) {
            failForArchive(result, QStringLiteral("cannot read the list of files of %1").arg(archivePath));
            return false;
        }
        QString problem = entryProblem(info);
        if (problem.isEmpty())
            problem = sizeProblem(info, archiveSize);
        if (!problem.isEmpty()) {
            failForArchive(result, QStringLiteral("refused, %1").arg(entryError(info, problem)));
            return false;
        }
        const QString link = linkOnTheWay(target, info);
        if (!link.isEmpty()) {
            failForArchive(result, QStringLiteral("refused, %1")
                                       .arg(entryError(info, QStringLiteral("it would be written through the symbolic link %1")
                                                                 .arg(target.absoluteFilePath(link)))));
            return false;
        }
        needed += roomTaken(info);
        if (firstNotFitting.isEmpty() && available >= 0 && needed > available)
            firstNotFitting = info.name;
        ++entries;
    }
    if (readFailed(zip)) {
        failForArchive(result, QStringLiteral("cannot read the list of files of %1").arg(archivePath));
        return false;
    }
    result.spaceShortfall = diskSpaceShortfall(disk, needed);
    if (result.spaceShortfall > 0) {
        result.failure = SafeUnzipResult::Failure::Room;
        result.error = QStringLiteral("entry \"%1\": does not fit on the disk of %2 (%3 bytes more needed; the archive's "
                                      "files take %4 bytes unpacked)")
                           .arg(firstNotFitting, target.absolutePath())
                           .arg(result.spaceShortfall)
                           .arg(needed);
        return false;
    }
    return true;
}

// Removes what this run created for the entries up to `last`: their new files, and each new
// folder with all in it, as nothing in a folder that was not there before came from elsewhere.
void removeCreated(QuaZip &zip, ZipEntryReader &reader, const QDir &target, const QByteArray &created, qint64 last)
{
    QuaZipFileInfo64 info;
    qint64 index = 0;
    for (bool more = zip.goToFirstFile() && reader.restart(); more && index <= last; more = zip.goToNextFile(), ++index) {
        const char mark = created.at(int(index));
        if (!reader.next(info))
            break;
        if (mark == 0)
            continue;
        if (mark & createdFile)
            QFile::remove(entryPath(target, info));
        const int levels = quint8(mark) >> 1;
        if (levels == 0)
            continue;
        QString top = entryFolder(target, info);
        for (int i = 1; i < levels; ++i)
            top = QFileInfo(top).path();
        QDir(top).removeRecursively();
    }
}

// Writes every entry; on a failure removes what it created and returns false.
bool writeEntries(QuaZip &zip, ZipEntryReader &reader, const QString &archivePath, const QDir &target, qint64 entries, SafeUnzipResult &result)
{
    QByteArray created(int(entries), '\0');
    QuaZipFileInfo64 info;
    qint64 index = 0;
    bool ok = true;
    for (bool more = zip.goToFirstFile() && reader.restart(); ok && more && index < entries; more = zip.goToNextFile(), ++index) {
        if (!reader.next(info)) {
            failForArchive(result, QStringLiteral("cannot read the list of files of %1").arg(archivePath));
            ok = false;
            break;
        }
        const QString path = entryPath(target, info);
        const QString folder = entryFolder(target, info);
        const int missing = missingFolderLevels(folder);
        if (!QDir().mkpath(folder)) {
            result.error = entryError(info, QStringLiteral("cannot create the folder %1").arg(folder));
            noteWriteFailure(info, target.absolutePath(), 1, result);
            ok = false;
        }
        // A folder made only in part is still removed with the rest.
        created[int(index)] = char(qMin(missing, mostFolderLevels) << 1);
        if (!ok || isFolderEntry(info))
            continue;
        const bool existed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
        ok = extractCurrentEntry(zip, info, path, result);
        if (ok && !existed)
            created[int(index)] = char(created.at(int(index)) | createdFile);
        if (ok)
            ++result.filesWritten;
    }
    if (ok && readFailed(zip)) {
        failForArchive(result, QStringLiteral("cannot read %1 to its end (error %2)").arg(archivePath).arg(zip.getZipError()));
        ok = false;
    }
    if (!ok)
        removeCreated(zip, reader, target, created, qMin(index, entries - 1));
    return ok;
}

} // namespace

SafeUnzipResult safeUnzip(const QString &archivePath, const QString &targetFolder)
{
    SafeUnzipResult result;
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip)) {
        failForArchive(result, QStringLiteral("cannot open the archive %1 (error %2)").arg(archivePath).arg(zip.getZipError()));
        return result;
    }
    const QDir target(targetFolder);
    qint64 entries = 0;
    if (zip.getEntriesCount() == 0) {
        result.ok = true;
        return result;
    }
    ZipEntryReader reader(archivePath, zip.getFileNameCodec());
    if (!checkEntries(zip, reader, archivePath, target, entries, result)
        || !writeEntries(zip, reader, archivePath, target, entries, result))
        return result;
    result.ok = true;
    return result;
}
