#pragma once

#include <QString>

// The Wine prefix the game runs in and keeps its settings in: WINEPREFIX, else ~/.wine, as
// Wine itself chooses.
QString winePrefix();
