#pragma once

#include <QByteArray>
#include <QString>

// The game's main window as the operating system knows it: found by the name of the
// process that owns it and by its window class; its title read and set as 8-bit text.
namespace GameWindow {

// A window handle of the system; 0 is no window.
using Handle = quintptr;

// The first window of class windowClass owned by a process whose executable is named
// processName (compared exactly), processes taken in the system's order. Finds nothing
// when the system cannot be asked (no process list, no display).
bool find(const QString &processName, const QString &windowClass, Handle &window);

// The title as 8-bit text, at most maxLength characters; empty when it cannot be read.
QByteArray title(Handle window, int maxLength);

// False when the window no longer exists or the title cannot be set.
bool setTitle(Handle window, const QByteArray &title);

} // namespace GameWindow
