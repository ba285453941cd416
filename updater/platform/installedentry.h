#pragma once

#include <QString>

// Where the system lists installed programs (Windows' per-user uninstall entry), an entry for
// the launcher in launcherFolder is brought to the version an update installed. Nothing
// elsewhere, or when the launcher was not installed there.
void recordInstalledVersion(const QString &launcherFolder, const QString &version);
