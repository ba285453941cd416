#include "launcherreplacement.h"
#include "replacefile.h"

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

} // namespace

UpdateOutcome moveStagedFiles(const QString &stagingPath, const QString &launcherFolder, const QString &launcherProgram)
{
    const QDir staging(stagingPath);
    const QDir target(launcherFolder);
    QStringList folders;
    QStringList files;
    QDirIterator it(stagingPath, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = staging.relativeFilePath(it.filePath());
        (it.fileInfo().isDir() ? folders : files).append(relative);
    }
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

    for (const QString &folder : folders) {
        if (!target.mkpath(folder))
            return failure(QStringLiteral("cannot create ") + target.filePath(folder));
    }
    for (const QString &file : files) {
        QString error;
        if (!replaceFile(staging.filePath(file), target.filePath(file), &error))
            return failure(target.filePath(file) + QStringLiteral(": ") + error);
    }
    return UpdateOutcome();
}
