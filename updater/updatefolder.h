#pragma once

#include <QString>

// The updater's own files in the launcher folder. None is trusted by a later run: each run
// removes what an earlier, interrupted one left behind.
namespace UpdateFolder {
// The downloaded archive, written before it is checked and extracted.
QString archivePath(const QString &launcherFolder);
// Where the archive is extracted before its files are moved over the launcher's.
QString stagingPath(const QString &launcherFolder);
// Where a file in use (a running program) goes, under its own relative path, so that its new
// version can take its name.
QString asidePath(const QString &launcherFolder);
// Removes all three, if present. A file set aside whose place is empty, because a run was
// stopped between the two moves, goes back first. Files still in use stay for a later run.
void removeLeftovers(const QString &launcherFolder);
}

// Removes a file or a folder with its content. A symlink is removed itself, never what it points to.
void removeTree(const QString &path);
