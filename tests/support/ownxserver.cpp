#include "ownxserver.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

OwnXServer::OwnXServer(const QSize &screenSize)
{
    // Xvfbs that start side by side may pick the same display number; the one that loses gives
    // up, and another try picks the next free one.
    for (int attempt = 0; attempt < 5 && !start(screenSize); ++attempt) {
        stop();
        usleep(100 * 1000);
    }
}

bool OwnXServer::start(const QSize &screenSize)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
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
    // Xvfb writes its display number and a line feed once it accepts connections. A signal
    // (another test process ending) may cut the wait short: it is taken up again.
    QByteArray digits;
    while (child > 0 && !digits.endsWith('\n') && digits.size() < 16) {
        char byte = 0;
        const ssize_t got = read(pipeEnds[0], &byte, 1);
        if (got == 1)
            digits.append(byte);
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    if (!digits.endsWith('\n'))
        return false;
    name = ':' + digits.trimmed();
    connection = xcb_connect(name.constData(), nullptr);
    if (xcb_connection_has_error(connection))
        name.clear();
    return !name.isEmpty();
}

void OwnXServer::stop()
{
    if (connection)
        xcb_disconnect(connection);
    connection = nullptr;
    if (pid > 0) {
        kill(pid_t(pid), SIGTERM);
        waitpid(pid_t(pid), nullptr, 0);
    }
    pid = -1;
    name.clear();
}

OwnXServer::~OwnXServer()
{
    stop();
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
