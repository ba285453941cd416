/*
 * Puts unpacked files in place of the installed ones. The staging tree is first listed as relative
 * paths, which name the same entry in the staging, launcher and aside folders. Then come the
 * checks, the folders and last the files, since a rename needs its target folder to exist. Each
 * file goes through up to four renames in replaceOne(), and the first failure ends the run.
 */
#include "launcherreplacement.h"
#include "replacefile.h"
#include "updatefolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

UpdateOutcome failure(const QString &detail)
{
    return UpdateOutcome{UpdateError::ReplaceFailed, detail};
}

// Windows refuses to replace a running program, or a file opened with FILE_SHARE_DELETE, but
// lets it be renamed: then it goes aside, the new file takes its name, and on failure it comes back.
UpdateOutcome replaceOne(const QString &from, const QString &to, const QString &aside)
{
    QString error;
    if (replaceFile(from, to, &error))
        return UpdateOutcome();
    const QString refused = to + QStringLiteral(": ") + error;
    // With no file at the target, nothing holds the name, so moving aside cannot help.
    if (!QFileInfo::exists(to))
        return failure(refused);
    const QString asideFolder = QFileInfo(aside).path();
    if (!QDir().mkpath(asideFolder))
        return failure(refused + QStringLiteral("; cannot create ") + asideFolder);
    if (!replaceFile(to, aside, &error))
        return failure(refused + QStringLiteral("; cannot be moved aside: ") + error);
    if (replaceFile(from, to, &error))
        return UpdateOutcome();
    // The next replaceFile() may overwrite error, so this reason is put into text first.
    const QString failed = to + QStringLiteral(" (moved aside): ") + error;
    if (!replaceFile(aside, to, &error))
        return failure(failed + QStringLiteral("; the old file stays at ") + aside + QStringLiteral(": ") + error);
    return failure(failed);
}

} // namespace

UpdateOutcome moveStagedFiles(const QString &stagingPath, const QString &launcherFolder, const QString &launcherProgram)
{
    const QDir staging(stagingPath);
    const QDir target(launcherFolder);
    QStringList folders;
    QStringList files;
    // Hidden and System bring in entries such as dot files, which the plain filter leaves out.
    QDirIterator it(stagingPath, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = staging.relativeFilePath(it.filePath());
        (it.fileInfo().isDir() ? folders : files).append(relative);
    }
    // Relative paths are compared, so a file of the same name in a subfolder keeps its place. With
    // "launcher" as the program, [launcher, a, data/launcher] becomes [a, data/launcher,
    // launcher].
    std::stable_partition(files.begin(), files.end(), [&](const QString &file) { return file != launcherProgram; });

    for (const QString &folder : folders) {
        const QFileInfo existing(target.filePath(folder));
        if (existing.exists() && !existing.isDir())
            return failure(QStringLiteral("a file stands where the folder must go: ") + existing.filePath());
    }
    for (const QString &file : files) {
        const QFileInfo existing(target.filePath(file));
        if (existing.isDir())
            return failure(QStringLiteral("a folder stands where the file must go: ") + existing.filePath());
    }

    // Folders are made for themselves too, so an empty one in the staging folder also arrives;
    // mkpath() succeeds for one that exists.
    for (const QString &folder : folders) {
        if (!target.mkpath(folder))
            return failure(QStringLiteral("cannot create ") + target.filePath(folder));
    }
    const QDir aside(UpdateFolder::asidePath(launcherFolder));
    for (const QString &file : files) {
        const UpdateOutcome replaced = replaceOne(staging.filePath(file), target.filePath(file), aside.filePath(file));
        if (!replaced.succeeded())
            return replaced;
    }
    return UpdateOutcome();
}
