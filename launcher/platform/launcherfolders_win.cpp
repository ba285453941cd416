#include "launcherfolders.h"

// A Windows launcher is always a folder of its own that the player can write to.
LauncherFolders launcherFoldersFor(const QString &programFolder, const QProcessEnvironment &)
{
    return portableFolders(programFolder);
}

QString applicationMenuFolder(const QProcessEnvironment &)
{
    return QString();
}

QString makeLauncherFolders()
{
    return QString();
}

QString makeDataFolder()
{
    return QString();
}

QString launcherFoldersUsage(const QString &programFolder, const QProcessEnvironment &)
{
    return QStringLiteral("  all in the program's folder, %1").arg(programFolder);
}
