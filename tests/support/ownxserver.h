#pragma once

#include <QByteArray>
#include <QSize>

struct xcb_connection_t;

// An Xvfb of a given screen size for one test, on a display number it picks itself, so tests
// that need screens of their own size can run side by side. It holds a connection of its own
// while it lives, so the server neither resets nor loses what was set on its root window.
class OwnXServer
{
public:
    explicit OwnXServer(const QSize &screenSize);
    ~OwnXServer();
    OwnXServer(const OwnXServer &) = delete;
    OwnXServer &operator=(const OwnXServer &) = delete;

    // ":N", or empty when the server did not start.
    QByteArray display() const;
    // Sets Xft.dpi in the root window's resources, as a desktop's settings do.
    bool setDesktopDpi(int dpi);

private:
    // One try; false when this Xvfb did not come up.
    bool start(const QSize &screenSize);
    void stop();

    long long pid = -1;
    QByteArray name;
    xcb_connection_t *connection = nullptr;
};
