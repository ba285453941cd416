#pragma once

#include "eventnesting.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QtTest>

#ifdef Q_OS_WIN
#include <winsock2.h>
using socklen_t = int;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

// Runs a test class that builds real main windows. The launcher inside sees the launch
// letter "d" and host as its command line, so every request it makes goes to that host on
// loopback and no update check runs; the test's own arguments go to Qt Test. The application
// object is the window's own kind, so a click sent as an event runs as a handler, as a
// player's does, and what arrives during its waits runs nested inside it.
template <typename Test>
int runWindowTest(int argc, char **argv, const QByteArray &host)
{
    QByteArray program(argv[0]);
    QByteArray mode("d");
    QByteArray directHost(host);
    char *launcherArgv[] = {program.data(), mode.data(), directHost.data(), nullptr};
    int launcherArgc = 3;
    EventNestingApplication app(launcherArgc, launcherArgv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// A widget of the window's form by its object name; a missing one ends the test program.
template <typename T = QWidget, typename Window>
T *child(Window &window, const char *name)
{
    T *widget = window.template findChild<T *>(name);
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

template <typename Window>
void click(Window &window, const char *name)
{
    child<QAbstractButton>(window, name)->click();
}

// A click as the player makes it: through the window system into the window, which hands it
// to the widget under the pointer. The button's handler runs before this returns.
inline void playerClick(QWidget *widget)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(top, widget->rect().center()));
}

// A loopback port where nothing listens: every request is refused at once.
inline QByteArray unreachableHost()
{
    return QByteArrayLiteral("http://127.0.0.1:1");
}

// A port of 127.0.0.1 that was free a moment ago, found before any Qt object exists, so
// a server can be started on it once the window's command line names it.
inline quint16 freeLoopbackPort()
{
#ifdef Q_OS_WIN
    WSADATA winsock;
    WSAStartup(MAKEWORD(2, 2), &winsock);
    const SOCKET probe = ::socket(AF_INET, SOCK_STREAM, 0);
#else
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
#endif
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
#ifdef Q_OS_WIN
    ::closesocket(probe);
#else
    ::close(probe);
#endif
    return port;
}
