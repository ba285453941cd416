#pragma once

#include <QString>

// Puts a shortcut named Velmora into linkFolder that starts the launcher of launcherFolder
// with the fast-join letter "j", working in launcherFolder. Failures are silent. On Linux it is
// a desktop entry of the Game category with the launcher's icon and window class.
void writeShortcut(const QString &launcherFolder, const QString &linkFolder);
// The file writeShortcut makes in linkFolder.
QString shortcutPath(const QString &linkFolder);
