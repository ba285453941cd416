#pragma once

#include <QString>

// Where the game keeps UserSettings.xml for the current user: in the Windows profile,
// and on other systems in the profile of the Wine prefix the game runs in.
QString gameSettingsPath();
