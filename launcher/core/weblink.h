#pragma once

#include <QString>

// Links from servers and settings are handed to the desktop only when they are
// plain web addresses; anything else (file:, javascript:, custom schemes) is refused.
bool isWebLink(const QString &link);
