#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>

struct xcb_connection_t;

// Keeps the X server from resetting while it lives: a server resets when its last client
// leaves, and a program starting at that moment cannot connect.
class X11ServerHold
{
public:
    X11ServerHold();
    ~X11ServerHold();
    X11ServerHold(const X11ServerHold &) = delete;
    X11ServerHold &operator=(const X11ServerHold &) = delete;

private:
    xcb_connection_t *connection;
};

// Looks at the X11 windows of another process, as a player's window manager would.
namespace X11Windows {
// Visible windows whose _NET_WM_PID is pid; empty without a display.
QList<uint32_t> ofProcess(qint64 pid);
// Asks each window of pid to close, like the title bar's close button; false when it has none.
bool closeAll(qint64 pid);
// The raw bytes of a window's property (WM_NAME, _NET_WM_NAME, WM_CLASS, ...), whatever its type.
QByteArray property(uint32_t window, const char *name);
// Polls for a window of pid, up to timeoutMs.
bool waitForWindow(qint64 pid, int timeoutMs);
// Where a window is on the screen (root coordinates), to click into it; empty when it is gone.
QRect geometry(uint32_t window);
}
