#pragma once

#include <QString>

// Puts a shortcut named Velmora into linkFolder that starts the launcher of launcherFolder
// with the fast-join letter "j", working in launcherFolder. Failures are silent.
void writeShortcut(const QString &launcherFolder, const QString &linkFolder);
