#pragma once

#include <QRect>
#include <QString>

// The screen a new window opens on, read from the system before any Qt application exists:
// the scale it opens at has to be chosen by then.
struct StartScreen {
    // The area windows may take (without panels and task bar), in device pixels; empty
    // when the system could not be asked.
    QRect available;
    // The dots per inch the desktop asks programs to draw text at (Xft.dpi, the Windows
    // setting), from which Qt takes the screen's scale.
    double dpi = 96;
    // Whether the desktop set that DPI; a density the X server merely reports is no request.
    bool dpiSet = false;
    // Device pixels that the title bar and borders add around a window's content.
    int frameWidth = 0;
    int frameHeight = 0;
    // How the system scales this process's windows, as the process starts (on Windows, what
    // its manifest asked for); empty where the system does not scale programs.
    QString dpiAwareness;
};

StartScreen startScreen();
