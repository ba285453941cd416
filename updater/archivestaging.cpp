/*
 * Checks a zip archive and unpacks it into a staging folder. Inspecting and staging share
 * readEntries, which walks the zip's directory and turns every entry into a checked path, a kind
 * and permissions. Extraction is a second walk that pairs the zip's entries with that list by
 * position, so nothing is unpacked before the whole directory has passed. The first failing step
 * ends the run, and its UpdateOutcome travels up to the caller.
 */
#include "archivestaging.h"
#include "launcheruserfiles.h"
#include "updatefolder.h"
#include "updatestatement.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QVector>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

// The file type bits of a Unix mode. For example 0100644 & 0170000 gives 0100000, a regular file,
// while a symlink's 0120777 gives 0120000, which readEntries refuses.
constexpr quint32 unixTypeMask = 0170000;
constexpr quint32 unixRegularFile = 0100000;
constexpr quint32 unixDirectory = 0040000;
// 1 MiB per read, so memory use does not grow with the size of an entry.
constexpr qint64 copyChunk = 1 << 20;

// One checked entry. The list keeps the order of the zip's directory, which extractAll depends on.
struct Entry {
    QString path; // relative, "/"-separated, checked
    bool isDirectory = false;
    bool isUserFile = false;
    QFile::Permissions permissions;
};

// Zip tools on Unix keep the mode in the upper 16 bits: 0x81A40000 >> 16 is 0x81A4, octal 0100644.
quint32 unixMode(const QuaZipFileInfo64 &info)
{
    return info.externalAttr >> 16;
}

// The entry's name as a relative path inside the folder, or empty when it could leave it.
QString checkedPath(const QString &name)
{
    // Backslashes are turned first, so that the tests below also see "\name" and "..\name". For
    // example "a\.\b//c" becomes "a/b/c". A name made only of "." parts ends up empty and is
    // refused like one that climbs out.
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        return QString();
    QStringList parts;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // ".." climbs out; a colon makes a drive name or a stream on Windows.
        if (part == QLatin1String("..") || part.contains(QLatin1Char(':')))
            return QString();
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

QFile::Permissions permissionsFor(const QuaZipFileInfo64 &info, const QString &replacedFile)
{
    // The owner's read bit serves as the sign that the archive carries Unix modes. Owner write is
    // added, so an entry stored as 0444 is installed as 0644.
    const QFile::Permissions fromArchive = info.getPermissions();
    if (fromArchive & QFileDevice::ReadOwner)
        return fromArchive | QFileDevice::WriteOwner;
    // Archives made on Windows carry no Unix modes: keep what the old file had.
    const QFileInfo old(replacedFile);
    if (old.isFile())
        return old.permissions();
    // A file that is new to the launcher folder and has no stored mode gets 0644.
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
}

UpdateOutcome failure(UpdateError error, const QString &detail)
{
    return UpdateOutcome{error, detail};
}

UpdateOutcome readEntries(QuaZip &zip, const QString &launcherFolder, QVector<Entry> *entries,
                          ArchiveContents *contents)
{
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return failure(UpdateError::DamagedArchive, QStringLiteral("unreadable entry"));
        // Type 0 means that no Unix type was stored, and it is accepted.
        const quint32 type = unixMode(info) & unixTypeMask;
        if (type != 0 && type != unixRegularFile && type != unixDirectory)
            return failure(UpdateError::UnsafeArchive, QStringLiteral("special entry (symlink or device): ") + info.name);
        const QString path = checkedPath(info.name);
        if (path.isEmpty())
            return failure(UpdateError::UnsafeArchive, QStringLiteral("entry outside the folder: ") + info.name);
        // The trailing slash has to be looked up in info.name, because checkedPath has already
        // dropped it from path.
        const bool isDirectory = type == unixDirectory || info.name.endsWith(QLatin1Char('/'));
        const bool isUserFile = isLauncherUserFile(path);
        if (isUserFile) {
            // extractEntry never unpacks these, so they count neither as files nor towards the
            // size limit. The type and path checks above still apply to them.
            contents->userFiles.append(path);
        } else if (!isDirectory) {
            ++contents->fileCount;
            // The library never unpacks more than an entry's stated size, so the sum holds.
            contents->unpackedSize += qint64(info.uncompressedSize);
            if (contents->unpackedSize > UpdateFiles::unpackedLimit)
                return failure(UpdateError::TooLarge,
                               QStringLiteral("the archive unpacks to more than %1 bytes").arg(UpdateFiles::unpackedLimit));
        }
        // User files are appended too: leaving one out would shift each later index in extractAll
        // and pair entries with the wrong names.
        entries->append(Entry{path, isDirectory, isUserFile, permissionsFor(info, launcherFolder + QLatin1Char('/') + path)});
    }
    // The loop ends in the same way at the last entry and on a read error; only the zip's error
    // code tells them apart.
    if (zip.getZipError() != UNZ_OK)
        return failure(UpdateError::DamagedArchive, QStringLiteral("zip error %1").arg(zip.getZipError()));
    return UpdateOutcome();
}

// Unpacks the entry the zip currently stands on, so the caller must pass the Entry that belongs to
// that position.
UpdateOutcome extractEntry(QuaZip &zip, const Entry &entry, const QDir &staging)
{
    if (entry.isUserFile) {
        qWarning().noquote() << "Updater: skipped" << entry.path << "in the archive: the launcher's own per-user file";
        return UpdateOutcome();
    }
    // filePath returns an absolute path unchanged, so only the relative form made by checkedPath
    // keeps target below the staging folder.
    const QString target = staging.filePath(entry.path);
    if (entry.isDirectory) {
        if (!QDir().mkpath(target))
            return failure(UpdateError::WriteFailed, QStringLiteral("cannot create folder ") + target);
        return UpdateOutcome();
    }
    // An archive may list a file before its folder, or never list the folder. mkpath also succeeds
    // when the folder exists.
    if (!QDir().mkpath(QFileInfo(target).path()))
        return failure(UpdateError::WriteFailed, QStringLiteral("cannot create folder for ") + target);

    QuaZipFile source(&zip);
    if (!source.open(QIODevice::ReadOnly))
        return failure(UpdateError::DamagedArchive, QStringLiteral("cannot open entry ") + entry.path);
    // Every return before commit drops the temporary file, so target never appears half written.
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        return failure(UpdateError::WriteFailed, target + QStringLiteral(": ") + output.errorString());
    bool readFailed = false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(copyChunk);
        // No data although the end is not reached means that reading failed. Without the break the
        // loop would never finish.
        if (chunk.isEmpty()) {
            readFailed = true;
            break;
        }
        if (output.write(chunk) != chunk.size())
            return failure(UpdateError::WriteFailed, target + QStringLiteral(": ") + output.errorString());
    }
    // Closing checks the CRC, but only of an entry that was read to its end.
    source.close();
    // Tested before commit, so a damaged entry never gets its final name.
    if (readFailed || source.getZipError() != UNZ_OK)
        return failure(UpdateError::DamagedArchive, QStringLiteral("corrupt entry ") + entry.path);
    // Qt's commit can take an entry whose last bytes never reached the disk: they are flushed
    // and checked first.
    if (!output.flush() || !output.commit())
        return failure(UpdateError::WriteFailed, target + QStringLiteral(": ") + output.errorString());
    if (!QFile::setPermissions(target, entry.permissions))
        return failure(UpdateError::WriteFailed, QStringLiteral("cannot set permissions of ") + target);
    return UpdateOutcome();
}

UpdateOutcome extractAll(const QString &archivePath, const QString &stagingPath, const QString &launcherFolder)
{
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip))
        return failure(UpdateError::DamagedArchive, QStringLiteral("not a zip archive"));
    QVector<Entry> entries;
    ArchiveContents contents;
    const UpdateOutcome checked = readEntries(zip, launcherFolder, &entries, &contents);
    if (!checked.succeeded())
        return checked;

    QDir staging(stagingPath);
    // Made even if no entry needs it: an archive holding only user files still leaves an empty
    // staging folder.
    if (!QDir().mkpath(stagingPath))
        return failure(UpdateError::WriteFailed, QStringLiteral("cannot create ") + stagingPath);
    int index = 0;
    for (bool more = zip.goToFirstFile(); more && index < entries.size(); more = zip.goToNextFile(), ++index) {
        const UpdateOutcome extracted = extractEntry(zip, entries[index], staging);
        if (!extracted.succeeded())
            return extracted;
    }
    // The second walk stopped early, so some checked entries were not unpacked and the staging
    // folder is incomplete.
    if (index != entries.size())
        return failure(UpdateError::DamagedArchive, QStringLiteral("entries vanished while extracting"));
    return UpdateOutcome();
}

} // namespace

UpdateOutcome inspectArchive(const QString &archivePath, ArchiveContents *contents)
{
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip))
        return failure(UpdateError::DamagedArchive, QStringLiteral("not a zip archive"));
    QVector<Entry> entries;
    *contents = ArchiveContents();
    // The empty launcher folder only affects the permissions, and those are dropped together with
    // the entries. After a failure, contents holds the counts up to the refused entry.
    return readEntries(zip, QString(), &entries, contents);
}

UpdateOutcome stageArchive(const QString &archivePath, const QString &stagingPath, const QString &launcherFolder)
{
    // Files left from an earlier run would otherwise mix with the new ones.
    removeTree(stagingPath);
    const UpdateOutcome outcome = extractAll(archivePath, stagingPath, launcherFolder);
    if (!outcome.succeeded())
        removeTree(stagingPath);
    return outcome;
}
