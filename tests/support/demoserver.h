#pragma once

#include <QProcess>
#include <QString>

// The demo as scripts/run-demo.sh lays it out, for tests that walk it through the real
// programs: the data made by scripts/make-demo-data.sh from this build, and the reference
// server serving it on a free loopback port with the demo account. Each test that compiles
// this names TAVRIX_SOURCE_DIR, TAVRIX_BUILD_DIR and REFSERVER_BINARY.
class DemoServer
{
public:
    static constexpr const char *account = "demo@tavrix.local";
    static constexpr const char *password = "demo";

    ~DemoServer();
    // Makes the demo in demoFolder and starts the server; empty when it answers, else what failed.
    QString start(const QString &demoFolder);
    quint16 port() const { return serverPort; }
    QString url() const;

private:
    QProcess server;
    quint16 serverPort = 0;
};

QString readText(const QString &path);
// True once the log holds the line, whole.
bool waitForLogLine(const QString &log, const QString &line, int timeoutMs = 20000);
