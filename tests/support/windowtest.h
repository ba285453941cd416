#pragma once

#include <QApplication>
#include <QByteArray>
#include <QtTest>

// Runs a test class that builds real main windows. The launcher inside sees the launch
// letter "d" and host as its command line, so every request it makes goes to that host on
// loopback and no update check runs; the test's own arguments go to Qt Test.
template <typename Test>
int runWindowTest(int argc, char **argv, const QByteArray &host)
{
    QByteArray program(argv[0]);
    QByteArray mode("d");
    QByteArray directHost(host);
    char *launcherArgv[] = {program.data(), mode.data(), directHost.data(), nullptr};
    int launcherArgc = 3;
    QApplication app(launcherArgc, launcherArgv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// A loopback port where nothing listens: every request is refused at once.
inline QByteArray unreachableHost()
{
    return QByteArrayLiteral("http://127.0.0.1:1");
}
