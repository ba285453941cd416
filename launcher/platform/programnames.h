#pragma once

#include <QString>

// File names of the programs the launcher and the updater start.
#ifdef Q_OS_WIN
inline QString launcherProgramName() { return QStringLiteral("Tavrix.exe"); }
inline QString updaterProgramName() { return QStringLiteral("Updater.exe"); }
#else
inline QString launcherProgramName() { return QStringLiteral("Tavrix"); }
inline QString updaterProgramName() { return QStringLiteral("Updater"); }
#endif
