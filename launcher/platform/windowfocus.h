#pragma once

#include <QtGlobal>

// Hands the keyboard to a top-level window just brought to the front, after Qt's own
// activation. Where a window manager takes activation requests, it decides and nothing is
// added; without one, Qt sets the focus with the time of the last event this program saw,
// which the X server ignores once another program has taken the focus since.
void giveKeyboardTo(quintptr nativeWindow);
