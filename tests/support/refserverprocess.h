#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// The reference server, started for one test on a free port of 127.0.0.1 with the given data
// folder; its log goes to refserver-output.txt in that folder. A server that does not start,
// or a control request that fails, is recorded as a failure of the running test.
class RefServerProcess
{
public:
    // `arguments` are extra command-line arguments, for example {"--account", "a@b.c:pw"}.
    explicit RefServerProcess(const QString &dataDir, const QStringList &arguments = QStringList());
    ~RefServerProcess();
    RefServerProcess(const RefServerProcess &) = delete;
    RefServerProcess &operator=(const RefServerProcess &) = delete;

    static QString binaryPath();

    bool isRunning() const;
    quint16 port() const;
    // "http://127.0.0.1:PORT"
    QString url() const;

    // Makes requests for rule["path"] misbehave; see the control routes of the server.
    void rule(const QJsonObject &rule);
    // Removes all rules and forgets the recorded requests.
    void reset();
    // The requests received since start or reset, oldest first.
    QJsonArray requests();
    // Replaces what GetServerInformation answers.
    void setServerInfo(const QJsonObject &info);

private:
    QByteArray control(const QByteArray &method, const QByteArray &path, const QByteArray &body);
    void fail(const QString &message) const;
    // False once the server has ended (or could not start); waits up to ms while it runs.
    bool waitWhileRunning(int ms);

    QProcess process;
    bool detached = false;
    QString outputPath;
    quint16 serverPort = 0;
};
