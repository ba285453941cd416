#pragma once

#include <QString>

// The launcher's own files in its folder (settings, log, banner, key, portable marker, the
// updater's log and the update's work files): the player's, not the build's. An update never
// brings or replaces one, whatever its archive holds. relativePath is "/"-separated.
bool isLauncherUserFile(const QString &relativePath);
