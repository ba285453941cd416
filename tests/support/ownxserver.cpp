#include "ownxserver.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

OwnXServer::OwnXServer(const QSize &screenSize)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return;
    const QByteArray screen = QByteArray::number(screenSize.width()) + 'x' + QByteArray::number(screenSize.height())
                              + "x24";
    const QByteArray fd = QByteArray::number(pipeEnds[1]);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen.constData(), "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    pid = child;
    // Xvfb writes its display number once it accepts connections.
    char digits[16] = {};
    const ssize_t got = child > 0 ? read(pipeEnds[0], digits, sizeof digits - 1) : -1;
    close(pipeEnds[0]);
    if (got <= 0)
        return;
    name = ':' + QByteArray(digits, int(got)).trimmed();
    connection = xcb_connect(name.constData(), nullptr);
    if (xcb_connection_has_error(connection))
        name.clear();
}

OwnXServer::~OwnXServer()
{
    if (connection)
        xcb_disconnect(connection);
    if (pid > 0) {
        kill(pid_t(pid), SIGTERM);
        waitpid(pid_t(pid), nullptr, 0);
    }
}

QByteArray OwnXServer::display() const
{
    return name;
}

bool OwnXServer::setDesktopDpi(int dpi)
{
    if (name.isEmpty())
        return false;
    const QByteArray resources = "Xft.dpi:\t" + QByteArray::number(dpi) + '\n';
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_void_cookie_t cookie =
        xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                                    XCB_ATOM_STRING, 8, uint32_t(resources.size()), resources.constData());
    xcb_generic_error_t *error = xcb_request_check(connection, cookie);
    free(error);
    return !error;
}
