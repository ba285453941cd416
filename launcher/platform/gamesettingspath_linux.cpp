/*
 * Builds the path of the settings file inside the Wine prefix in use from the prefix, the user's
 * name and a fixed remainder.
 */
#include "gamesettingspath.h"

#include "wineprefix_linux.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace {

// Wine names the profile folder after the Unix user.
QString userName()
{
    for (const char *variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    // With neither variable set the account database decides; a user id it does not know leaves
    // the name empty.
    const passwd *entry = ::getpwuid(::getuid());
    return entry ? QFile::decodeName(entry->pw_name) : QString();
}

} // namespace

QString gameSettingsPath()
{
    return QDir::cleanPath(winePrefix() + QStringLiteral("/drive_c/users/") + userName()
                           + QStringLiteral("/AppData/Roaming/Need for Speed World/Settings/UserSettings.xml"));
}
