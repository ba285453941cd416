/*
 * Names the updater's working paths in the launcher folder and clears them. Set-aside files move
 * back where nothing holds their place before the aside folder is deleted. Links are removed as
 * links, and the walk through set-aside files passes them by.
 */
#include "updatefolder.h"
#include "replacefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

void putBackMissingFiles(const QString &launcherFolder)
{
    const QString aside = UpdateFolder::asidePath(launcherFolder);
    const QFileInfo asideInfo(aside);
    if (!asideInfo.isDir() || asideInfo.isSymLink())
        return;
    const QDir asideDir(aside);
    const QDir target(launcherFolder);
    QDirIterator it(aside, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString setAside = it.next();
        // The aside folder mirrors the launcher folder, so launcherUpdate.aside/bin/a.dll goes
        // back to bin/a.dll.
        const QString original = target.filePath(asideDir.relativeFilePath(setAside));
        const QFileInfo originalInfo(original);
        // exists() follows links and is false for a dangling one, so isSymLink() is asked too;
        // whatever already holds the place stays.
        if (originalInfo.exists() || originalInfo.isSymLink())
            continue;
        QString error;
        if (QDir().mkpath(originalInfo.path()))
            replaceFile(setAside, original, &error);
    }
}

} // namespace

QString UpdateFolder::archivePath(const QString &launcherFolder)
{
    return QDir(launcherFolder).filePath(QStringLiteral("launcherUpdate.zip"));
}

QString UpdateFolder::stagingPath(const QString &launcherFolder)
{
    return QDir(launcherFolder).filePath(QStringLiteral("launcherUpdate.staging"));
}

QString UpdateFolder::asidePath(const QString &launcherFolder)
{
    return QDir(launcherFolder).filePath(QStringLiteral("launcherUpdate.aside"));
}

void UpdateFolder::removeLeftovers(const QString &launcherFolder)
{
    removeTree(archivePath(launcherFolder));
    removeTree(stagingPath(launcherFolder));
    // Has to run before the aside folder is removed, which may hold the only copy of a file.
    putBackMissingFiles(launcherFolder);
    removeTree(asidePath(launcherFolder));
}

void removeTree(const QString &path)
{
    const QFileInfo info(path);
    // isDir() is also true for a link to a folder; without the link test the content of its target
    // would be deleted.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}
