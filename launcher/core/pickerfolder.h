#pragma once

#include <QString>

// Where a file or folder picker for the game opens: the folder of the game path when it
// exists, else the player's home; never the launcher's own folder, where an unthinking
// Open would put the game.
QString pickerStartFolder(const QString &gamePath);
