#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Debian's nginx as a file host, as an operator runs one: the configuration of
// tools/nginx/tavrix-files.conf, serving a folder on a free port of 127.0.0.1. nginx runs as
// the current user (root included) in one process, with its configuration, pid file, logs and
// temporary folders in a folder of its own; it ends with the fixture, or with the test program.
// A server that does not start is recorded as a failure of the running test.
class NginxServer
{
public:
    // One line of the access log: a request nginx has answered.
    struct Request {
        QString method;
        QString target; // path and query as sent
        int status = 0;
        qint64 bodyBytes = 0; // body bytes sent, after compression
        QString range; // the request's Range header, empty when absent
        QString ifRange;
        QString contentEncoding; // "gzip" for a compressed answer
        QString transferEncoding; // "chunked" for an answer without a Content-Length
    };

    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer &) = delete;
    NginxServer &operator=(const NginxServer &) = delete;

    // Serves `folder` (a manifest at /manifest.bin, game files, GameBaseFiles.zip) and returns
    // the base URL "http://127.0.0.1:PORT"; empty when nginx did not start. A start after
    // stop() tries the same port first.
    QString start(const QString &folder);
    // Fast shutdown: connections still open are cut.
    void stop();
    bool isRunning() const;
    QString url() const;

    // The requests answered since the fixture was made or the last forgetRequests(), oldest
    // first. nginx writes a line once an answer is sent, so this waits up to 10 s until there
    // are `atLeast`.
    QList<Request> requests(int atLeast = 0) const;
    void forgetRequests();

private:
    QString filePath(const QString &name) const;
    bool writeConfiguration(const QString &folder) const;
    QList<Request> readAccessLog() const;
    QString errorLog() const;
    void fail(const QString &message) const;

    QTemporaryDir dir;
    std::unique_ptr<QProcess> process;
    quint16 port = 0;
};
