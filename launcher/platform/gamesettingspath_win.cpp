/*
 * Builds the settings path from the user's home folder, without checking that it exists.
 */
#include "gamesettingspath.h"

#include <QDir>

QString gameSettingsPath()
{
    return QDir::homePath() + QStringLiteral("/AppData/Roaming/Need for Speed World/Settings/UserSettings.xml");
}
