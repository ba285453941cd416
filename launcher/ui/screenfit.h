#pragma once

#include <QSize>
#include <QString>

class QWidget;

// Before the application object exists: the desktop's DPI scales the whole window rather
// than the text alone, fractional scales stay as they are (1.5, not 2), and where a window
// of this size (at scale 1) would not fit the screen it opens on, the largest scale at which
// it fits is used instead of the one asked for.
void fitScaleToScreen(const QSize &windowSize);

// Before the window first shows: sizes it to fit the available area of its screen, title
// bar included, and centres it there. Returns what it found and did, for the log.
QString placeOnScreen(QWidget *window);
