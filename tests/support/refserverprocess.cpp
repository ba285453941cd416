/*
 * Starts a server program for a test, learns its port from a file the server writes, and then
 * steers it with small HTTP requests to its control routes. The constructor blocks until a port is
 * known or the start has failed; after a failure serverPort stays 0, and isRunning() relies on
 * that. The public control calls share one blocking exchange, which records a failed request as a
 * failure of the running test. On Windows the server is detached and gets a stop request at the
 * end, elsewhere it is a child process that gets signals.
 */
#include "refserverprocess.h"

#include "hostpath.h"
#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int controlTimeoutMs = 10000;

} // namespace

RefServerProcess::RefServerProcess(const QString &dataDir, const QStringList &arguments)
    : outputPath(dataDir + QStringLiteral("/refserver-output.txt"))
{
    QDir().mkpath(dataDir);
    const QString portFile = dataDir + QStringLiteral("/refserver-port.txt");
    // A port file left by an earlier server in the same folder would end the wait below at once
    // and give the old port.
    QFile::remove(portFile);
    // The log may already hold an earlier server's output. Its size before the start, 0 when there
    // is no file, is where the failure message below begins to read, so that it quotes this run
    // alone.
    const qint64 earlierOutput = QFileInfo(outputPath).size();
    // The server reports through files, not through its outputs: under Wine it runs detached
    // from the test, which can neither read nor signal it.
    const QStringList serverArguments = QStringList{QStringLiteral("--data"), hostPathOf(dataDir),
                                                    QStringLiteral("--port-file"), hostPathOf(portFile),
                                                    QStringLiteral("--log-file"), hostPathOf(outputPath)}
                                        + arguments;
#ifdef Q_OS_WIN
    detached = QProcess::startDetached(binaryPath(), serverArguments);
#else
    process.setProcessEnvironment(programEnvironment());
    process.start(binaryPath(), serverArguments);
#endif

    QElapsedTimer timer;
    timer.start();
    QFile reported(portFile);
    // The last condition is also the pause between two looks: it waits up to 10 ms and ends the
    // loop early when the server is gone, instead of using up the whole start timeout.
    while (timer.elapsed() < startTimeoutMs && !reported.exists() && waitWhileRunning(10)) {
    }
    if (reported.open(QIODevice::ReadOnly)) {
        const QByteArray line = reported.readLine().trimmed();
        // The five characters of "PORT " are skipped, so "PORT 40123" gives 40123. Text that is no
        // number gives 0, which counts as not started.
        if (line.startsWith("PORT "))
            serverPort = quint16(line.mid(5).toUInt());
    }
    if (serverPort != 0)
        return;
    QFile output(outputPath);
    output.open(QIODevice::ReadOnly);
    output.seek(earlierOutput);
    QString reason = QStringLiteral("did not report its port within %1 ms").arg(startTimeoutMs);
    // With a wait of 0 this only asks whether the server is still there; if it is, the timeout
    // stays the reason.
    if (!waitWhileRunning(0))
        reason = process.error() == QProcess::FailedToStart
                     ? QStringLiteral("could not be started from %1: %2").arg(binaryPath(), process.errorString())
                     : QStringLiteral("ended with exit code %1 before it listened").arg(process.exitCode());
    fail(QStringLiteral("refserver %1; its output:\n%2").arg(reason, QString::fromUtf8(output.readAll())));
}

RefServerProcess::~RefServerProcess()
{
#ifdef Q_OS_WIN
    if (isRunning())
        control("POST", "/control/stop", QByteArray());
#else
    if (process.state() == QProcess::NotRunning)
        return;
    // The server first gets a request to end and five seconds to follow it; only then is it
    // killed. The last wait lets QProcess see the end before it is destroyed.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
#endif
}

bool RefServerProcess::waitWhileRunning(int ms)
{
#ifdef Q_OS_WIN
    QThread::msleep(ulong(ms));
    return detached;
#else
    // waitForFinished() returns false both when the time runs out and when no process is running,
    // so the state has to tell the two apart.
    return !process.waitForFinished(ms) && process.state() != QProcess::NotRunning;
#endif
}

QString RefServerProcess::binaryPath()
{
    return QStringLiteral(REFSERVER_BINARY);
}

bool RefServerProcess::isRunning() const
{
#ifdef Q_OS_WIN
    return serverPort != 0 && detached;
#else
    return serverPort != 0 && process.state() == QProcess::Running;
#endif
}

quint16 RefServerProcess::port() const
{
    return serverPort;
}

QString RefServerProcess::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort);
}

void RefServerProcess::rule(const QJsonObject &rule)
{
    control("POST", "/control/rule", QJsonDocument(rule).toJson(QJsonDocument::Compact));
}

void RefServerProcess::reset()
{
    control("POST", "/control/reset", QByteArray());
}

QJsonArray RefServerProcess::requests()
{
    const QByteArray body = control("GET", "/control/requests", QByteArray());
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // An empty body means that control() has already recorded a failure, so it is not reported a
    // second time. The caller then gets an empty array.
    if (!body.isEmpty() && !document.isArray())
        fail(QStringLiteral("refserver answered /control/requests with no JSON array: ") + QString::fromUtf8(body));
    return document.array();
}

void RefServerProcess::setServerInfo(const QJsonObject &info)
{
    control("POST", "/control/serverinfo", QJsonDocument(info).toJson(QJsonDocument::Compact));
}

// One blocking HTTP/1.1 exchange on its own connection: no event loop runs meanwhile, so the
// code under test sees nothing happen during a control call.
QByteArray RefServerProcess::control(const QByteArray &method, const QByteArray &path, const QByteArray &body)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), serverPort);
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!body.isEmpty())
        request += "Content-Type: application/json\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QByteArray answer;
    if (socket.waitForConnected(controlTimeoutMs)) {
        socket.write(request);
        QElapsedTimer timer;
        timer.start();
        // Because of "Connection: close" the end of the connection marks the end of the answer, so
        // this reads until the server closes. Each wait gets only what is left of the limit: after
        // 3000 ms, at most 7000 ms more.
        while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < controlTimeoutMs)
            socket.waitForReadyRead(int(controlTimeoutMs - timer.elapsed()));
        answer = socket.readAll();
    }
    const int headerEnd = answer.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    // "HTTP/1.1 200 OK" splits into three parts with the code second. Any other code, a missing
    // blank line after the headers or no answer at all counts as a failure.
    if (headerEnd < 0 || statusLine.size() < 2 || statusLine.at(1) != "200") {
        fail(QStringLiteral("refserver control request %1 %2 failed: %3")
                 .arg(QString::fromLatin1(method), QString::fromLatin1(path),
                      answer.isEmpty() ? socket.errorString() : QString::fromUtf8(answer)));
        return QByteArray();
    }
    return answer.mid(headerEnd + 4);
}

void RefServerProcess::fail(const QString &message) const
{
    // qFail() records the failure and returns, it does not end the test function. Callers
    // therefore go on and need a usable value, such as the empty body from control().
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}
