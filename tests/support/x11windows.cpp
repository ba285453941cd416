#include "x11windows.h"

#include <QElapsedTimer>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

uint32_t cardinalProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    uint32_t value = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
        std::memcpy(&value, xcb_get_property_value(reply), 4);
    std::free(reply);
    return value;
}

bool isViewable(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

void walk(xcb_connection_t *c, xcb_window_t window, const std::function<void(xcb_window_t)> &visit)
{
    visit(window);
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i)
        walk(c, children[i], visit);
    std::free(tree);
}

QList<uint32_t> windowsOf(xcb_connection_t *c, qint64 pid)
{
    QList<uint32_t> found;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    walk(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, [&](xcb_window_t window) {
        if (cardinalProperty(c, window, pidAtom) == uint32_t(pid) && isViewable(c, window))
            found.append(window);
    });
    return found;
}

// One connection for the whole test program: an X server refuses new clients for a while
// when many connect and disconnect in quick succession, more so on a loaded machine.
struct Connection {
    Connection()
    {
        static xcb_connection_t *shared = nullptr;
        if (!shared || xcb_connection_has_error(shared)) {
            if (shared)
                xcb_disconnect(shared);
            shared = xcb_connect(nullptr, nullptr);
        }
        c = shared;
    }
    bool ok() const { return !xcb_connection_has_error(c); }
    xcb_connection_t *c;
};

} // namespace

QList<uint32_t> X11Windows::ofProcess(qint64 pid)
{
    Connection connection;
    return connection.ok() ? windowsOf(connection.c, pid) : QList<uint32_t>();
}

bool X11Windows::closeAll(qint64 pid)
{
    Connection connection;
    if (!connection.ok())
        return false;
    xcb_connection_t *c = connection.c;
    const QList<uint32_t> windows = windowsOf(c, pid);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    for (uint32_t window : windows) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        // A checked request waits for the server, so the message has been delivered on return.
        std::free(xcb_request_check(
            c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event))));
    }
    return !windows.isEmpty();
}

QByteArray X11Windows::property(uint32_t window, const char *name)
{
    Connection connection;
    if (!connection.ok())
        return QByteArray();
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection.c, xcb_get_property(connection.c, 0, window, atom(connection.c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr);
    QByteArray value;
    if (reply)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

bool X11Windows::waitForWindow(qint64 pid, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (!ofProcess(pid).isEmpty())
            return true;
        QTest::qWait(50);
    }
    return false;
}

QRect X11Windows::geometry(uint32_t window)
{
    Connection connection;
    if (!connection.ok())
        return QRect();
    xcb_connection_t *c = connection.c;
    xcb_get_geometry_reply_t *size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!size)
        return QRect();
    xcb_translate_coordinates_reply_t *origin =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, size->root, 0, 0), nullptr);
    const QRect result = origin ? QRect(origin->dst_x, origin->dst_y, size->width, size->height) : QRect();
    std::free(origin);
    std::free(size);
    return result;
}

X11ServerHold::X11ServerHold()
    : connection(xcb_connect(nullptr, nullptr))
{
}

X11ServerHold::~X11ServerHold()
{
    xcb_disconnect(connection);
}
