/*
 * Finds a free loopback port, has a script write the demo data for it, then starts the server
 * there and waits until it takes connections. The port goes into the data, so start keeps to this
 * order and returns at the first step that fails. The text helpers let a test follow a log file.
 */
#include "demoserver.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

DemoServer::~DemoServer()
{
    server.terminate();
    server.waitForFinished();
}

QString DemoServer::start(const QString &demoFolder)
{
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return QStringLiteral("no free port: ") + probe.errorString();
        // The probe closes at the end of this block, which frees the port for the server.
        serverPort = probe.serverPort();
    }
    if (QProcess::execute(QStringLiteral("bash"), {QStringLiteral(TAVRIX_SOURCE_DIR "/scripts/make-demo-data.sh"),
                                                   QStringLiteral(TAVRIX_BUILD_DIR), demoFolder,
                                                   QString::number(serverPort)})
        != 0)
        return QStringLiteral("make-demo-data.sh failed");
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(demoFolder + QStringLiteral("/server-log.txt"));
    server.start(QStringLiteral(REFSERVER_BINARY),
                 {QStringLiteral("--data"), demoFolder + QStringLiteral("/server"), QStringLiteral("--port"),
                  QString::number(serverPort), QStringLiteral("--account"), QLatin1String(account) + QLatin1Char(':') + QLatin1String(password)});
    if (!server.waitForStarted())
        return QStringLiteral("the reference server did not start: ") + server.errorString();
    // A started process may not listen yet, so only a connection that succeeds counts as an
    // answer.
    const bool answers = QTest::qWaitFor([this] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, serverPort);
        return socket.waitForConnected(100);
    }, 5000);
    return answers ? QString() : QStringLiteral("the reference server does not answer");
}

QString DemoServer::url() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(serverPort);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

bool waitForLogLine(const QString &log, const QString &line, int timeoutMs)
{
    // Reads the whole file anew on each try. A missing file reads as empty, so the wait may begin
    // before the log exists.
    return QTest::qWaitFor([&] { return readText(log).split('\n').contains(line); }, timeoutMs);
}
