#include "nginxserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTextStream>
#include <QThread>
#include <QtTest>

#include <sys/prctl.h>

#include <csignal>

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int stopTimeoutMs = 5000;
constexpr int logWaitMs = 10000;
// A free port is found by letting the system choose one and closing it again, so another
// program may take it before nginx does.
constexpr int startAttempts = 3;

// The fields of an access log line, between tabs; nginx writes "-" for an empty one.
const char *const logFormat = "$request_method\\t$request_uri\\t$status\\t$body_bytes_sent\\t$http_range\\t"
                              "$http_if_range\\t$sent_http_content_encoding\\t$sent_http_transfer_encoding";

// Ends with the test program, even one that crashes, so no server outlives its test.
class ChildProcess : public QProcess
{
protected:
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

// nginx lives in /usr/sbin, which a normal user's PATH lacks.
QString nginxBinary()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/local/sbin"});
    return found.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("nginx")) : found;
}

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString quoted(const QString &path)
{
    return '"' + path + '"';
}

QString field(const QString &text)
{
    return text == QLatin1String("-") ? QString() : text;
}

} // namespace

NginxServer::NginxServer() = default;

NginxServer::~NginxServer()
{
    stop();
}

QString NginxServer::filePath(const QString &name) const
{
    return dir.filePath(name);
}

bool NginxServer::writeConfiguration(const QString &folder) const
{
    const QString temp = filePath(QStringLiteral("temp/"));
    QString text;
    QTextStream out(&text);
    // One process, which never changes its user, so it runs as root and as anyone else alike.
    out << "daemon off;\nmaster_process off;\n"
        << "pid " << quoted(filePath("nginx.pid")) << ";\n"
        << "error_log " << quoted(filePath("error.log")) << " notice;\n"
        << "events {\n    worker_connections 256;\n}\n"
        << "http {\n"
        << "    include /etc/nginx/mime.types;\n"
        << "    default_type application/octet-stream;\n"
        << "    sendfile on;\n"
        << "    log_format tests '" << logFormat << "';\n"
        << "    access_log " << quoted(filePath("access.log")) << " tests;\n";
    for (const char *kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        out << "    " << kind << "_temp_path " << quoted(temp + kind) << ";\n";
    out << "    server {\n"
        << "        listen 127.0.0.1:" << port << ";\n"
        << "        server_name localhost;\n"
        << "        root " << quoted(folder) << ";\n"
        << "        include " << quoted(QStringLiteral(NGINX_FILES_CONF)) << ";\n"
        << "    }\n}\n";
    out.flush();
    QFile file(filePath(QStringLiteral("nginx.conf")));
    return QDir().mkpath(temp) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(text.toUtf8()) == text.toUtf8().size();
}

QString NginxServer::start(const QString &folder)
{
    stop();
    const QString binary = nginxBinary();
    if (binary.isEmpty()) {
        fail(QStringLiteral("nginx is not installed; scripts/install-deps.sh installs it (nginx-light)"));
        return QString();
    }
    for (int attempt = 0; attempt < startAttempts; ++attempt) {
        if (port == 0 || attempt > 0)
            port = freePort();
        if (!dir.isValid() || port == 0 || !writeConfiguration(folder)) {
            fail(QStringLiteral("no folder or no free port for nginx in %1").arg(dir.path()));
            return QString();
        }
        QFile::remove(filePath(QStringLiteral("nginx.pid")));
        process.reset(new ChildProcess);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(filePath(QStringLiteral("output.txt")), QIODevice::Append);
        process->start(binary, {"-p", dir.path() + '/', "-c", filePath("nginx.conf"), "-e", filePath("error.log")});
        // The pid file is written once the port is bound.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < startTimeoutMs && !QFile::exists(filePath(QStringLiteral("nginx.pid")))
               && !process->waitForFinished(10)) {
        }
        if (isRunning())
            return url();
        stop();
    }
    QFile output(filePath(QStringLiteral("output.txt")));
    output.open(QIODevice::ReadOnly);
    fail(QStringLiteral("nginx did not start; its output:\n%1\nits error log:\n%2")
             .arg(QString::fromUtf8(output.readAll()), errorLog()));
    return QString();
}

void NginxServer::stop()
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (process->waitForFinished(stopTimeoutMs) && process->exitCode() == 0)
        return;
    process->kill();
    process->waitForFinished();
    fail(QStringLiteral("nginx did not stop cleanly; its error log:\n%1").arg(errorLog()));
}

bool NginxServer::isRunning() const
{
    return process && process->state() == QProcess::Running && QFile::exists(filePath(QStringLiteral("nginx.pid")));
}

QString NginxServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

QList<NginxServer::Request> NginxServer::readAccessLog() const
{
    QList<Request> answered;
    QFile log(filePath(QStringLiteral("access.log")));
    if (!log.open(QIODevice::ReadOnly))
        return answered;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split('\t');
        if (fields.size() == 8)
            answered.append(Request{fields[0], fields[1], fields[2].toInt(), fields[3].toLongLong(), field(fields[4]),
                                    field(fields[5]), field(fields[6]), field(fields[7])});
    }
    return answered;
}

QList<NginxServer::Request> NginxServer::requests(int atLeast) const
{
    QElapsedTimer timer;
    timer.start();
    QList<Request> answered = readAccessLog();
    while (answered.size() < atLeast && timer.elapsed() < logWaitMs) {
        QThread::msleep(10);
        answered = readAccessLog();
    }
    return answered;
}

void NginxServer::forgetRequests()
{
    // nginx appends, so its next line goes to the start of the emptied file.
    QFile::resize(filePath(QStringLiteral("access.log")), 0);
}

QString NginxServer::errorLog() const
{
    QFile log(filePath(QStringLiteral("error.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

void NginxServer::fail(const QString &message) const
{
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}
