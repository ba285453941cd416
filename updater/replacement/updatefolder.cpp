#include "updatefolder.h"
#include "launcherreplacement.h"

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

QString UpdateFolder::backupPath(const QString &launcherFolder)
{
    return QDir(launcherFolder).filePath(QStringLiteral("launcherUpdate.backup"));
}

QString UpdateFolder::journalPath(const QString &launcherFolder)
{
    return QDir(launcherFolder).filePath(QStringLiteral("launcherUpdate.journal"));
}

QString UpdateFolder::lockPath(const QString &launcherFolder)
{
    return QDir(launcherFolder).filePath(QStringLiteral("launcherUpdate.lock"));
}

UpdateOutcome UpdateFolder::removeLeftovers(const QString &launcherFolder)
{
    const RecoveryOutcome recovered = LauncherReplacement(launcherFolder).recover();
    if (recovered.kind == RecoveryOutcome::Failed)
        return UpdateOutcome{UpdateError::RecoveryFailed, recovered.detail};
    removeTree(archivePath(launcherFolder));
    removeTree(stagingPath(launcherFolder));
    removeTree(backupPath(launcherFolder));
    return UpdateOutcome();
}

void removeTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (isPresent(path))
        QFile::remove(path);
}

bool isPresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
