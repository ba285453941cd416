#pragma once

#include <QString>

// A server text shown to the player (a refusal, the recovery reply, a change list) keeps at
// most this many characters and lines, with "…" where it was cut, so a huge reply cannot
// make a message box taller than the screen.
constexpr int longestShownServerText = 600;
constexpr int mostShownServerLines = 15;

// The text as the player may see it: cut as above, with the secrets of the run (see
// loggedtext.h) masked.
QString shownServerText(const QString &text);
