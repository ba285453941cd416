#pragma once

#include <QString>

// The updater's own files in the launcher folder. Neither is trusted by a later run: each
// run removes what an earlier, interrupted one left behind.
namespace UpdateFolder {
// The downloaded archive, written before it is checked and extracted.
QString archivePath(const QString &launcherFolder);
// Where the archive is extracted before its files are moved over the launcher's.
QString stagingPath(const QString &launcherFolder);
// Removes both, if present.
void removeLeftovers(const QString &launcherFolder);
}

// Removes a file or a folder with its content. A symlink is removed itself, never what it points to.
void removeTree(const QString &path);
