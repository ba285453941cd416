#include "x11repaint.h"

#include <QElapsedTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t magenta = 0xff00ff;
constexpr uint16_t cornerSize = 24;

// True when every pixel of the corner is magenta; false also when it cannot be read.
bool cornerIsMagenta(xcb_connection_t *c, xcb_window_t window, uint16_t width, uint16_t height)
{
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u), nullptr);
    if (!image)
        return false;
    const uint8_t *data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    bool all = length >= 4;
    // 24-bit colour comes as four bytes a pixel: blue, green, red, unused.
    for (int i = 0; all && i + 3 < length; i += 4)
        all = (uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 1]) << 8 | data[i]) == magenta;
    std::free(image);
    return all;
}

} // namespace

bool X11Repaint::repaints(uint32_t window, int timeoutMs)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    bool repainted = false;
    // Windows of other tests may lie over it; a covered corner can neither be painted nor exposed.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (geometry && geometry->depth == 24) {
        const uint16_t width = std::min(cornerSize, geometry->width);
        const uint16_t height = std::min(cornerSize, geometry->height);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        const uint32_t colour = magenta;
        xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t corner{0, 0, width, height};
        xcb_poly_fill_rectangle(c, window, gc, 1, &corner);
        // Only a corner that really turned magenta can show a repaint.
        if (cornerIsMagenta(c, window, width, height)) {
            xcb_clear_area(c, 1, window, 0, 0, width, height);
            xcb_flush(c);
            QElapsedTimer timer;
            timer.start();
            while (!repainted && timer.elapsed() < timeoutMs) {
                QThread::msleep(20);
                repainted = !cornerIsMagenta(c, window, width, height);
            }
        }
        xcb_free_gc(c, gc);
    }
    std::free(geometry);
    xcb_disconnect(c);
    return repainted;
}
