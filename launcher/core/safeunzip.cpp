#include "safeunzip.h"

#include "fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// A write that failed for want of room says so, with the figures.
void noteSpaceShortfall(const QuaZipFileInfo64 &info, const QString &folder, qint64 bytesNeeded,
                        SafeUnzipResult &result)
{
    result.spaceShortfall = diskSpaceShortfall(folder, bytesNeeded);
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
        return false;
    }
    const QString folder = QFileInfo(path).path();
    const qint64 size = qMax<qint64>(qint64(info.uncompressedSize), 1);
    // A part left by an interrupted run is never trusted: it is replaced, not followed.
    QFile output;
    if (!openPartialFile(output, path)) {
        result.error = entryError(info, QStringLiteral("cannot create %1: %2").arg(output.fileName(), output.errorString()));
        noteSpaceShortfall(info, folder, size, result);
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
    if (!ok && outcome != CopyOutcome::Damaged)
        noteSpaceShortfall(info, folder, size, result);
    return ok;
}

} // namespace

SafeUnzipResult safeUnzip(const QString &archivePath, const QString &targetFolder)
{
    SafeUnzipResult result;
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip)) {
        result.error = QStringLiteral("cannot open the archive %1 (error %2)").arg(archivePath).arg(zip.getZipError());
        return result;
    }
    const QList<QuaZipFileInfo64> entries = zip.getFileInfoList64();
    if (zip.getZipError() != UNZ_OK) {
        result.error = QStringLiteral("cannot read the list of files of %1").arg(archivePath);
        return result;
    }
    const QDir target(targetFolder);
    for (const QuaZipFileInfo64 &info : entries) {
        const QString problem = entryProblem(info);
        if (!problem.isEmpty()) {
            result.error = QStringLiteral("refused, %1").arg(entryError(info, problem));
            return result;
        }
        const QString link = linkOnTheWay(target, info);
        if (!link.isEmpty()) {
            result.error = QStringLiteral("refused, %1")
                               .arg(entryError(info, QStringLiteral("it would be written through the symbolic link %1")
                                                         .arg(target.absoluteFilePath(link))));
            return result;
        }
    }

    int index = 0;
    for (bool more = zip.goToFirstFile(); more && index < entries.size(); more = zip.goToNextFile(), ++index) {
        const QuaZipFileInfo64 &info = entries.at(index);
        const QString path = QDir::cleanPath(target.absoluteFilePath(relativePathOf(info)));
        const QString folder = isFolderEntry(info) ? path : QFileInfo(path).path();
        if (!QDir().mkpath(folder)) {
            result.error = entryError(info, QStringLiteral("cannot create the folder %1").arg(folder));
            noteSpaceShortfall(info, targetFolder, 1, result);
            return result;
        }
        if (isFolderEntry(info))
            continue;
        if (!extractCurrentEntry(zip, info, path, result))
            return result;
        result.files.append(path);
    }
    if (zip.getZipError() != UNZ_OK) {
        result.error = QStringLiteral("cannot read %1 to its end (error %2)").arg(archivePath).arg(zip.getZipError());
        return result;
    }
    result.ok = true;
    return result;
}
