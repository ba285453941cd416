#pragma once

#include "updateoutcome.h"

#include <QString>

// Extracts the whole archive into stagingPath, which is made afresh. Every entry is checked
// before anything is written: a symlink or other special file, an absolute name or a ".."
// component refuses the archive (UnsafeArchive). A file that misses its Unix permissions
// takes those of the file it will replace in launcherFolder. On any failure the staging
// folder is removed again.
UpdateOutcome stageArchive(const QString &archivePath, const QString &stagingPath, const QString &launcherFolder);
