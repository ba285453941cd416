#pragma once

#include <QString>

// The launcher's interface language as its settings file at settingsPath sets it: "en", or
// "ru", the launcher's own choice for an empty or unknown setting. Empty when the file cannot
// be read, so the updater keeps its English texts.
QString launcherLanguage(const QString &settingsPath);
