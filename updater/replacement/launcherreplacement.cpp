#include "launcherreplacement.h"
#include "replacefile.h"
#include "replacementjournal.h"
#include "updatefolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

UpdateOutcome failure(UpdateError error, const QString &detail)
{
    return UpdateOutcome{error, detail};
}

RecoveryOutcome recoveryFailure(const QString &detail)
{
    return RecoveryOutcome{RecoveryOutcome::Failed, detail};
}

bool isLink(const QFileInfo &info)
{
    return info.isSymLink() || info.isJunction();
}

// What stands in the way of `relative` inside the folder: the first of its folders (and,
// with includingLast, itself) that is a symbolic link or a file. Writing through a link
// would write outside the launcher folder. Empty when nothing does.
QString obstacleOnTheWay(const QDir &folder, const QString &relative, bool includingLast)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    const int checked = includingLast ? parts.size() : parts.size() - 1;
    QString path;
    for (int i = 0; i < checked; ++i) {
        path += (i == 0 ? QString() : QStringLiteral("/")) + parts[i];
        const QFileInfo info(folder.filePath(path));
        if (isLink(info))
            return QStringLiteral("a symbolic link stands where a folder must go: ") + info.filePath();
        if (!info.exists())
            return QString();
        if (!info.isDir())
            return QStringLiteral("a file stands where a folder must go: ") + info.filePath();
    }
    return QString();
}

} // namespace

LauncherReplacement::LauncherReplacement(const QString &launcherFolder)
    : folder(launcherFolder)
    , staging(UpdateFolder::stagingPath(launcherFolder))
    , backup(UpdateFolder::backupPath(launcherFolder))
    , journalPath(UpdateFolder::journalPath(launcherFolder))
{
}

UpdateOutcome LauncherReplacement::install(const QString &launcherProgram)
{
    if (isPresent(journalPath))
        return failure(UpdateError::ReplaceFailed,
                       QStringLiteral("an unfinished update is still to be put right: ") + journalPath);
    const QDir target(folder);
    const QDir staged(staging);
    QStringList folders;
    QStringList files;
    QDirIterator it(staging, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const bool isFolder = it.fileInfo().isDir() && !isLink(it.fileInfo());
        (isFolder ? folders : files).append(staged.relativeFilePath(it.filePath()));
    }
    // A folder sorts before everything inside it.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    std::stable_partition(files.begin(), files.end(), [&](const QString &file) { return file != launcherProgram; });

    ReplacementJournal journal;
    for (const QString &path : folders) {
        const QString obstacle = obstacleOnTheWay(target, path, true);
        if (!obstacle.isEmpty())
            return failure(UpdateError::Obstructed, obstacle);
        if (!isPresent(target.filePath(path)))
            journal.createdFolders.append(path);
    }
    for (const QString &path : files) {
        const QString obstacle = obstacleOnTheWay(target, path, false);
        if (!obstacle.isEmpty())
            return failure(UpdateError::Obstructed, obstacle);
        // A symbolic link in the file's own place is renamed into the backup like a file, never followed.
        const QFileInfo existing(target.filePath(path));
        if (existing.isDir() && !isLink(existing))
            return failure(UpdateError::Obstructed,
                           QStringLiteral("a folder stands where the file must go: ") + existing.filePath());
        journal.files.append(ReplacementJournal::File{path, isPresent(existing.filePath())});
    }

    // Only the old files of this replacement may be in the backup when it starts.
    removeTree(backup);
    if (isPresent(backup))
        return failure(UpdateError::ReplaceFailed,
                       QStringLiteral("files of an earlier update are still in use in ") + backup);
    QString error;
    if (!journal.write(journalPath, &error))
        return failure(UpdateError::WriteFailed, error);
    changed();

    UpdateOutcome moved = moveFiles(journal);
    if (moved.succeeded() && QFile::remove(journalPath)) {
        changed();
        removeWorkFolders();
        movedFiles = files;
        return UpdateOutcome();
    }
    if (moved.succeeded())
        moved = failure(UpdateError::ReplaceFailed, QStringLiteral("cannot remove ") + journalPath);
    const RecoveryOutcome recovered = recover();
    if (recovered.kind == RecoveryOutcome::Completed)
        return UpdateOutcome();
    if (recovered.kind == RecoveryOutcome::Failed)
        return failure(UpdateError::RecoveryFailed, moved.detail + QStringLiteral("; then ") + recovered.detail);
    return moved;
}

UpdateOutcome LauncherReplacement::moveFiles(const ReplacementJournal &journal)
{
    const QDir target(folder);
    for (const QString &path : journal.createdFolders) {
        if (!QDir().mkdir(target.filePath(path)))
            return failure(UpdateError::ReplaceFailed, QStringLiteral("cannot create ") + target.filePath(path));
        changed();
    }
    QString error;
    for (const ReplacementJournal::File &file : journal.files) {
        const QString current = target.filePath(file.path);
        if (file.replacesOld) {
            const QString kept = QDir(backup).filePath(file.path);
            if (!QDir().mkpath(QFileInfo(kept).path()) || !replaceFile(current, kept, &error))
                return failure(UpdateError::ReplaceFailed,
                               current + QStringLiteral(": cannot be moved into the backup: ") + error);
            changed();
        }
        if (!replaceFile(QDir(staging).filePath(file.path), current, &error))
            return failure(UpdateError::ReplaceFailed, current + QStringLiteral(": ") + error);
        changed();
    }
    return UpdateOutcome();
}

RecoveryOutcome LauncherReplacement::recover()
{
    const QFileInfo journalInfo(journalPath);
    // This program never makes one: whatever it points to is no journal of ours.
    if (journalInfo.isSymLink()) {
        QFile::remove(journalPath);
        return RecoveryOutcome();
    }
    if (!journalInfo.exists())
        return RecoveryOutcome();
    ReplacementJournal journal;
    QString error;
    if (!ReplacementJournal::read(journalPath, &journal, &error))
        return recoveryFailure(error);
    for (const QString &workFolder : {staging, backup}) {
        if (isLink(QFileInfo(workFolder)))
            return recoveryFailure(workFolder + QStringLiteral(" is a symbolic link"));
    }
    // The launcher program moves last: once it is new, every other file is new too.
    const bool lastMoved = journal.files.isEmpty()
                           || (!isPresent(QDir(staging).filePath(journal.files.last().path))
                               && isPresent(QDir(folder).filePath(journal.files.last().path)));
    if (!lastMoved)
        return undo(journal);
    if (!QFile::remove(journalPath))
        return recoveryFailure(QStringLiteral("cannot remove ") + journalPath);
    changed();
    removeWorkFolders();
    return RecoveryOutcome{RecoveryOutcome::Completed, QString()};
}

RecoveryOutcome LauncherReplacement::undo(const ReplacementJournal &journal)
{
    const QDir target(folder);
    QString error;
    for (auto file = journal.files.crbegin(); file != journal.files.crend(); ++file) {
        const QString current = target.filePath(file->path);
        const QString staged = QDir(staging).filePath(file->path);
        const QString kept = QDir(backup).filePath(file->path);
        // A new file is in place once it has left the staging folder; an old one is kept once it is in the backup.
        const bool touched = file->replacesOld ? isPresent(kept) : isPresent(current) && !isPresent(staged);
        if (!touched)
            continue;
        // Renamed, not deleted: a running program can be renamed on Windows, not deleted.
        if (isPresent(current)) {
            if (!QDir().mkpath(QFileInfo(staged).path()) || !replaceFile(current, staged, &error))
                return recoveryFailure(current + QStringLiteral(": cannot be taken away: ") + error);
            changed();
        }
        if (file->replacesOld) {
            if (!replaceFile(kept, current, &error))
                return recoveryFailure(current + QStringLiteral(": cannot be put back: ") + error);
            changed();
        }
    }
    for (auto path = journal.createdFolders.crbegin(); path != journal.createdFolders.crend(); ++path) {
        if (QDir().rmdir(target.filePath(*path)))
            changed();
    }
    if (!QFile::remove(journalPath))
        return recoveryFailure(QStringLiteral("cannot remove ") + journalPath);
    changed();
    removeWorkFolders();
    return RecoveryOutcome{RecoveryOutcome::Undone, QString()};
}

void LauncherReplacement::changed() const
{
    if (afterEachChange)
        afterEachChange();
}

void LauncherReplacement::removeWorkFolders() const
{
    removeTree(backup);
    removeTree(staging);
}
