#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where the launcher keeps its files. Portable: all of them in the program's own folder, as a
// player's launcher folder has them (always on Windows; on Linux when a file named "portable"
// stands beside the program). Installed (Linux otherwise): the user's XDG base folders, so one
// program in a read-only system folder serves every user. Never the current directory.
struct LauncherFolders {
    bool portable = true;
    // The executable's folder: the programs the launcher starts lie beside it.
    QString programFolder;
    QString settingsFolder; // settings.xml
    QString logFolder;      // LOG.txt
    QString cacheFolder;    // news.png, the shortcut's icon
    QString dataFolder;     // the game's own Wine prefix, made only when chosen
};

// Everything in one folder.
LauncherFolders portableFolders(const QString &folder);
// The folders of a program in programFolder, for the user the environment describes.
LauncherFolders launcherFoldersFor(const QString &programFolder, const QProcessEnvironment &environment);

// Both modes' folders for the usage text, and the mode this copy runs in.
QString launcherFoldersUsage(const QString &programFolder, const QProcessEnvironment &environment);

// The folder of the user's applications menu: a shortcut there is a menu entry. Empty where
// the launcher offers none.
QString applicationMenuFolder(const QProcessEnvironment &environment);

// This process's folders: decided on first use from the executable's folder and the
// environment, unless set before.
const LauncherFolders &launcherFolders();
void setLauncherFolders(const LauncherFolders &folders);
// Makes the data folders that are missing (the installed mode's ones readable by their owner
// only). Empty when all are there, otherwise what failed.
QString makeLauncherFolders();
// Makes the data folder when it is missing, as makeLauncherFolders does the others; it is
// wanted only for the game's own Wine prefix.
QString makeDataFolder();
// The start-up's log line about the mode and its folders.
QString launcherFoldersLine();

QString settingsFilePath();
QString logFilePath();
QString newsFilePath();
// A program the launcher starts (the updater, helpers) by its file name.
QString companionProgramPath(const QString &fileName);
