#pragma once

#include <QList>
#include <QString>

// The Wine build and the prefix a Linux player chose for the game. They are kept in a file of
// their own in the launcher's settings folder, since settings.xml has a fixed set of keys.
struct WineChoice {
    // A Wine program's full path; empty for the system's wine.
    QString program;
    // The game's own prefix in the launcher's data folder instead of the player's usual one.
    bool ownPrefix = false;
};

QString wineChoiceFilePath();
// Defaults for a missing or unreadable file, and for lines it does not know.
WineChoice loadWineChoice();
// False, with the reason, when the file cannot be written; the previous file stays as it was.
bool saveWineChoice(const WineChoice &choice, QString &error);

// A Wine build found on this system, and where it was found ("system", "/opt", the other
// launcher's name) for the player to tell them apart.
struct WineBuild {
    QString program;
    QString origin;
};
// The system's wine on the search path, the builds in /opt/wine*/bin, and the builds that other
// game launchers keep in the player's data folders; each program once.
QList<WineBuild> foundWineBuilds();

// TAVRIX_WINE: when set it wins over the choice.
QString wineOverride();
// The Wine program the game runs with: TAVRIX_WINE, else the chosen build, else the system's
// wine, else wine64. Empty when that is not there; missing then names what was looked for.
QString wineInEffect(QString &missing);

// WINEPREFIX, else ~/.wine, as Wine itself chooses.
QString usualWinePrefix();
// The prefix of the game's own, in the launcher's data folder.
QString ownWinePrefix();
// Whether Wine has made the prefix: its registry is written once it is complete.
bool winePrefixExists(const QString &prefix);
