#include "gamefolderscan.h"

#include "fileutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace {

ManifestEntry entryFor(const QString &relativePath)
{
    ManifestEntry entry;
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    entry.directory = relativePath.left(slash + 1);
    entry.fileName = relativePath.mid(slash + 1);
    return entry;
}

bool leavesFolder(const QString &relativePath)
{
    return relativePath.startsWith(QLatin1Char('/')) || relativePath.contains(QLatin1Char('\\'))
           || QDir::isAbsolutePath(relativePath) || relativePath.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

QString unreadableEntryReason(const ManifestEntry &entry)
{
    for (const QString &text : {entry.directory, entry.fileName, entry.downloadPath}) {
        const QString reason = unreadableTextReason(text);
        if (!reason.isEmpty())
            return reason;
    }
    return QString();
}

QStringList filesUnder(const QDir &folder, const QString &excludedFile)
{
    QStringList files;
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!excludedFile.isEmpty() && QFileInfo(path) == QFileInfo(excludedFile))
            continue;
        files.append(folder.relativeFilePath(path));
    }
    files.sort();
    return files;
}

} // namespace

ScanResult scanGameFolder(const ScanRequest &request)
{
    ScanResult result;
    // Absolute, since QDir makes no relative path of two relative ones.
    const QDir folder(QFileInfo(request.folder).absoluteFilePath());
    if (!QFileInfo(request.folder).isDir()) {
        result.error = QStringLiteral("'%1' is not a folder").arg(request.folder);
        return result;
    }

    for (const QString &path : request.toDelete) {
        ManifestEntry entry = entryFor(path);
        entry.strictFlag = QStringLiteral("false");
        const QString reason = unreadableEntryReason(entry);
        if (path.isEmpty() || !reason.isEmpty()) {
            result.error = QStringLiteral("--delete '%1': %2").arg(path, path.isEmpty() ? QStringLiteral("empty path") : reason);
            return result;
        }
        if (leavesFolder(path))
            result.warnings.append(QStringLiteral("--delete '%1' leaves the game folder: launchers refuse this record "
                                                  "and fail the check")
                                       .arg(path));
        result.entries.append(entry);
    }

    const QStringList files = filesUnder(folder, request.excludedFile);
    const QSet<QString> present(files.cbegin(), files.cend());
    for (const QString &path : request.nonStrict) {
        if (!present.contains(path)) {
            result.error = QStringLiteral("--non-strict '%1': no such file in the folder").arg(path);
            return result;
        }
    }
    const QSet<QString> nonStrict(request.nonStrict.cbegin(), request.nonStrict.cend());
    for (const QString &path : files) {
        ManifestEntry entry = entryFor(path);
        entry.downloadPath = QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
        entry.strictFlag = nonStrict.contains(path) ? QStringLiteral("false") : QStringLiteral("true");
        entry.checksum = fileMd5(folder.filePath(path));
        const QString reason = unreadableEntryReason(entry);
        if (!reason.isEmpty()) {
            result.error = QStringLiteral("'%1' cannot be named in a manifest: %2").arg(path, reason);
            return result;
        }
        if (entry.checksum.isEmpty()) {
            result.error = QStringLiteral("'%1' cannot be read").arg(path);
            return result;
        }
        result.entries.append(entry);
    }
    return result;
}
