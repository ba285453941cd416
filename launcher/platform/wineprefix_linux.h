#pragma once

#include <QString>

// The Wine prefix the game runs in and keeps its settings in: the game's own when the player
// chose it, else the usual one (WINEPREFIX, else ~/.wine).
QString winePrefix();
