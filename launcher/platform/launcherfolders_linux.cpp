/*
 * Chooses between portable and installed folders on Linux and makes the installed ones when they
 * are missing. The choice comes from a marker file looked up anew on each launcherFoldersFor call,
 * while the two make functions work on the folders this process has already settled on through
 * launcherFolders. Their result is an error text, and an empty one means success.
 */
#include "launcherfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// An XDG base folder: the variable when it holds an absolute path (others are to be ignored),
// otherwise its default below the home folder.
QString baseFolder(const QProcessEnvironment &environment, const QString &variable, const QString &fallback)
{
    const QString value = environment.value(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // An unset or relative variable ends up here. With XDG_CONFIG_HOME set to "conf" and HOME to
    // /home/ann, the fallback .config gives /home/ann/.config. A HOME that is itself not absolute
    // is replaced by Qt's idea of the home folder.
    QString home = environment.value(QStringLiteral("HOME"));
    if (!QDir::isAbsolutePath(home))
        home = QDir::homePath();
    return QDir::cleanPath(home + QLatin1Char('/') + fallback);
}

// Each missing folder of the path is made readable by its owner only, as the XDG base
// folders are to be.
QString makePrivatePath(const QString &path)
{
    if (QFileInfo(path).isDir())
        return QString();
    const QString parent = QFileInfo(path).path();
    // mkdir makes a single level, so parents come first: for /home/ann/.local/state/Tavrix with
    // .local missing, the calls make .local, then state, then Tavrix. The root is its own parent,
    // which ends the recursion.
    if (parent != path) {
        const QString problem = makePrivatePath(parent);
        if (!problem.isEmpty())
            return problem;
    }
    // EEXIST is no failure, because another process may make the folder between the check above
    // and this call.
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QStringLiteral("cannot make '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

LauncherFolders installedFolders(const QString &programFolder, const QProcessEnvironment &environment)
{
    const QString own = QStringLiteral("/Tavrix");
    // The values go by position and must keep the field order of LauncherFolders.
    return LauncherFolders{
        false,
        programFolder,
        baseFolder(environment, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config")) + own,
        baseFolder(environment, QStringLiteral("XDG_STATE_HOME"), QStringLiteral(".local/state")) + own,
        baseFolder(environment, QStringLiteral("XDG_CACHE_HOME"), QStringLiteral(".cache")) + own,
        baseFolder(environment, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share")) + own,
    };
}

bool hasPortableMarker(const QString &programFolder)
{
    return QFileInfo::exists(programFolder + QStringLiteral("/portable"));
}

} // namespace

LauncherFolders launcherFoldersFor(const QString &programFolder, const QProcessEnvironment &environment)
{
    if (hasPortableMarker(programFolder))
        return portableFolders(programFolder);
    return installedFolders(programFolder, environment);
}

QString applicationMenuFolder(const QProcessEnvironment &environment)
{
    return baseFolder(environment, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share"))
           + QStringLiteral("/applications");
}

QString launcherFoldersUsage(const QString &programFolder, const QProcessEnvironment &environment)
{
    // The installed folders are worked out even for a portable copy, since the text shows both
    // modes.
    const LauncherFolders installed = installedFolders(programFolder, environment);
    return QStringLiteral("  portable mode, when a file named \"portable\" stands beside the program:\n"
                          "    all in the program's folder, %1\n"
                          "  installed mode, otherwise:\n"
                          "    settings.xml in $XDG_CONFIG_HOME/Tavrix, here %2\n"
                          "    LOG.txt in $XDG_STATE_HOME/Tavrix, here %3\n"
                          "    news.png in $XDG_CACHE_HOME/Tavrix, here %4\n"
                          "This copy runs in %5 mode.")
        .arg(programFolder, installed.settingsFolder, installed.logFolder, installed.cacheFolder,
             hasPortableMarker(programFolder) ? QStringLiteral("portable") : QStringLiteral("installed"));
}

QString makeDataFolder()
{
    const LauncherFolders &folders = launcherFolders();
    // A portable copy's data folder is the program's own, so there is nothing to make.
    return folders.portable ? QString() : makePrivatePath(folders.dataFolder);
}

QString makeLauncherFolders()
{
    const LauncherFolders &folders = launcherFolders();
    if (folders.portable)
        return QString();
    // Stops at the first failure; folders made before it stay.
    for (const QString &folder : {folders.settingsFolder, folders.logFolder, folders.cacheFolder}) {
        const QString problem = makePrivatePath(folder);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}
