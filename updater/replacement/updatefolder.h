#pragma once

#include "updateoutcome.h"

#include <QString>

// The updater's own files in the launcher folder.
namespace UpdateFolder {
// The downloaded archive, written while it downloads, then checked and extracted.
QString archivePath(const QString &launcherFolder);
// Where the archive is extracted before its files are moved over the launcher's.
QString stagingPath(const QString &launcherFolder);
// Where each old launcher file goes, under its own relative path, before its new version
// takes its name: an update that fails or stops part-way puts it back from there.
QString backupPath(const QString &launcherFolder);
// What a replacement is about to do; present only while one is under way or was stopped.
QString journalPath(const QString &launcherFolder);
// Held by the one program that may change the launcher's files at a time.
QString lockPath(const QString &launcherFolder);
// Completes or undoes a replacement that an earlier run left unfinished, then removes the
// archive, the staging and the backup folder. Files still in use stay for a later run. On a
// failed recovery nothing is removed, so a later run can still finish it.
UpdateOutcome removeLeftovers(const QString &launcherFolder);
}

// Removes a file or a folder with its content. A symlink is removed itself, never what it points to.
void removeTree(const QString &path);
// True when something has this name, a dangling symlink included.
bool isPresent(const QString &path);
