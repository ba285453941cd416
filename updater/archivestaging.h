#pragma once

#include "updateoutcome.h"

#include <QString>
#include <QStringList>

// What an update archive holds, as its directory says.
struct ArchiveContents {
    // Entries that are the launcher's per-user files: never installed from an archive.
    QStringList userFiles;
    // Of every other entry.
    int fileCount = 0;
    qint64 unpackedSize = 0;
};

// Reads the archive's directory and checks every entry: a symlink or other special file, an
// absolute name or a ".." component refuses the archive (UnsafeArchive), and so does an
// unpacked size above UpdateFiles::unpackedLimit (TooLarge). Nothing is extracted.
UpdateOutcome inspectArchive(const QString &archivePath, ArchiveContents *contents);

// Extracts the whole archive, after the checks of inspectArchive, into stagingPath, which is
// made afresh; the launcher's per-user files in it are skipped, each with a diagnostic line. A
// file that misses its Unix permissions takes those of the file it will replace in
// launcherFolder. On any failure the staging folder is removed again.
UpdateOutcome stageArchive(const QString &archivePath, const QString &stagingPath, const QString &launcherFolder);
