#pragma once

#include <QString>

// The launcher's language ("ru" or "en") that the system asks for, for a start whose
// settings name none: Russian where the player's language is Russian, else English.
QString systemLanguage();
