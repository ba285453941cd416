/*
 * Holds one set of folders for the process and builds the launcher's file paths from it. The set
 * lives in a function-local optional that either setLauncherFolders fills or the first
 * launcherFolders call works out. The path functions read it afresh on each call, so a path taken
 * before setLauncherFolders may point elsewhere than one taken after.
 */
#include "launcherfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

std::optional<LauncherFolders> &chosenFolders()
{
    static std::optional<LauncherFolders> folders;
    return folders;
}

} // namespace

LauncherFolders portableFolders(const QString &folder)
{
    return LauncherFolders{true, folder, folder, folder, folder, folder};
}

const LauncherFolders &launcherFolders()
{
    std::optional<LauncherFolders> &folders = chosenFolders();
    if (!folders)
        folders = launcherFoldersFor(QCoreApplication::applicationDirPath(), QProcessEnvironment::systemEnvironment());
    return *folders;
}

void setLauncherFolders(const LauncherFolders &folders)
{
    // Once a value is there it is assigned in place, so references handed out earlier by
    // launcherFolders show the new folders.
    chosenFolders() = folders;
}

QString launcherFoldersLine()
{
    const LauncherFolders &folders = launcherFolders();
    if (folders.portable)
        return QStringLiteral("Init ## Portable mode, files in '%1'").arg(folders.programFolder);
    return QStringLiteral("Init ## Installed mode, settings in '%1', log in '%2', cache in '%3'")
        .arg(folders.settingsFolder, folders.logFolder, folders.cacheFolder);
}

QString settingsFilePath()
{
    return launcherFolders().settingsFolder + QStringLiteral("/settings.xml");
}

QString logFilePath()
{
    return launcherFolders().logFolder + QStringLiteral("/LOG.txt");
}

QString newsFilePath()
{
    return launcherFolders().cacheFolder + QStringLiteral("/news.png");
}

QString companionProgramPath(const QString &fileName)
{
    const QDir programFolder(launcherFolders().programFolder);
    const QString beside = programFolder.filePath(fileName);
#ifdef TAVRIX_COMPANION_FOLDER_FROM_PROGRAM
    // The second place is not checked: a program missing from both yields the path there.
    if (!QFileInfo::exists(beside))
        return QDir::cleanPath(programFolder.filePath(QStringLiteral(TAVRIX_COMPANION_FOLDER_FROM_PROGRAM "/") + fileName));
#endif
    return beside;
}
