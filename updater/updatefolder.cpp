#include "updatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString UpdateFolder::archivePath(const QString &launcherFolder)
{
    return QDir(launcherFolder).filePath(QStringLiteral("launcherUpdate.zip"));
}

QString UpdateFolder::stagingPath(const QString &launcherFolder)
{
    return QDir(launcherFolder).filePath(QStringLiteral("launcherUpdate.staging"));
}

void UpdateFolder::removeLeftovers(const QString &launcherFolder)
{
    removeTree(archivePath(launcherFolder));
    removeTree(stagingPath(launcherFolder));
}

void removeTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}
