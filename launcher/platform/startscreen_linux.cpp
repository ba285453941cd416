#include "startscreen.h"

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply rootProperty(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t property, xcb_atom_t type)
{
    return Reply(xcb_get_property_reply(connection,
                                        xcb_get_property(connection, 0, root, property, type, 0, 1 << 16), nullptr),
                 &std::free);
}

// Xft.dpi from the resources on the root window, as Qt's xcb platform reads it; 0 when unset.
double resourceDpi(xcb_connection_t *connection, xcb_window_t root)
{
    const Reply reply = rootProperty(connection, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING);
    if (!reply || reply->format != 8)
        return 0;
    const QByteArray resources(static_cast<const char *>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
    for (const QByteArray &line : resources.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == "Xft.dpi")
            return line.mid(colon + 1).trimmed().toDouble();
    }
    return 0;
}

} // namespace

StartScreen startScreen()
{
    StartScreen result;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return result;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;
    result.available = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // A desktop's window manager says where panels leave room for windows.
    const Reply workArea = rootProperty(connection, screen->root, atom(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    if (workArea && workArea->format == 32 && xcb_get_property_value_length(workArea.get()) >= 16) {
        const auto *area = static_cast<const uint32_t *>(xcb_get_property_value(workArea.get()));
        const QRect first{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
        if (!first.isEmpty())
            result.available &= first;
    }
    // Without Xft.dpi Qt would take the density the X server reports (Xvfb says 100), which
    // no one chose: the scale then stays 1.
    const double forced = resourceDpi(connection, screen->root);
    result.dpiSet = forced > 0;
    result.dpi = result.dpiSet ? forced : 96.0;
    // The window manager's frame is known only once the window is mapped: a usual title bar,
    // drawn at the desktop's own scale, stands in.
    const double desktopScale = std::max(1.0, result.dpi / 96.0);
    result.frameWidth = int(std::ceil(8 * desktopScale));
    result.frameHeight = int(std::ceil(40 * desktopScale));
    xcb_disconnect(connection);
    return result;
}
