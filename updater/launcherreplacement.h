#pragma once

#include "updateoutcome.h"

#include <QString>

// Moves every file of the staging folder over its counterpart in the launcher folder, one
// atomic rename per file, so each file is always either the old or the new one. Conflicts
// (a file where a folder must go, or the reverse) are found before anything moves. The
// launcher program moves last: an update stopped part-way leaves the old launcher, which
// offers the update again. A file that cannot be replaced in place, such as a running
// program on Windows, is moved into the aside folder first (UpdateFolder::asidePath).
UpdateOutcome moveStagedFiles(const QString &stagingPath, const QString &launcherFolder, const QString &launcherProgram);
