/*
 * Sends HTTP requests for tests and gathers each outcome into an HttpAnswer. get() and post() go
 * through the network manager and end in waitFor(), which runs an event loop until the reply is
 * done, while startGet() hands out the reply still running. rawGet() uses a plain blocking socket
 * instead and takes the answer apart itself, so its target goes out exactly as given.
 */
#include "httpclient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

constexpr int answerTimeoutMs = 30000;

} // namespace

const QByteArray HttpClient::userAgent = "TavrixTest/1";

HttpClient::HttpClient(const QString &baseUrl) : baseUrl(baseUrl)
{
    manager.setProxy(QNetworkProxy::NoProxy);
}

QNetworkRequest HttpClient::request(const QString &pathAndQuery) const
{
    // fromEncoded() takes percent escapes as already made, so the test decides how its query is
    // encoded.
    QNetworkRequest request(QUrl::fromEncoded((baseUrl + pathAndQuery).toUtf8()));
    request.setRawHeader("User-Agent", userAgent);
    return request;
}

QNetworkReply *HttpClient::startGet(const QString &pathAndQuery)
{
    return manager.get(request(pathAndQuery));
}

HttpAnswer HttpClient::get(const QString &pathAndQuery)
{
    return waitFor(startGet(pathAndQuery));
}

HttpAnswer HttpClient::get(const QString &pathAndQuery, const QList<QNetworkReply::RawHeaderPair> &headers)
{
    QNetworkRequest getRequest = request(pathAndQuery);
    for (const auto &[name, value] : headers)
        getRequest.setRawHeader(name, value);
    return waitFor(manager.get(getRequest));
}

HttpAnswer HttpClient::post(const QString &path, const QByteArray &contentType, const QByteArray &body)
{
    QNetworkRequest postRequest = request(path);
    postRequest.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return waitFor(manager.post(postRequest, body));
}

// Takes ownership of the reply and deletes it on return. A server living on this thread can answer
// meanwhile, since the loop handles its events too.
HttpAnswer HttpClient::waitFor(QNetworkReply *reply)
{
    std::unique_ptr<QNetworkReply> owner(reply);
    // A finished reply does not emit finished() again, and the loop would then run its full 30
    // seconds.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(answerTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Reached after the timeout; aborting gives the reply a cancel error, which goes into the
    // answer.
    if (!reply->isFinished())
        reply->abort();
    HttpAnswer answer;
    // Without an HTTP response the attribute is invalid and the status becomes 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    if (reply->hasRawHeader("Content-Length"))
        answer.announcedLength = reply->rawHeader("Content-Length").toLongLong();
    answer.error = reply->error();
    answer.headers = reply->rawHeaderPairs();
    return answer;
}

QByteArray HttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

// Runs no event loop, so a server that needs the calling thread's loop could not answer. It does
// not fill `headers`, so header() finds nothing in this answer.
HttpAnswer HttpClient::rawGet(const QByteArray &target) const
{
    const QUrl url(baseUrl);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    HttpAnswer answer;
    answer.error = QNetworkReply::ConnectionRefusedError;
    if (!socket.waitForConnected(answerTimeoutMs))
        return answer;
    socket.write("GET " + target + " HTTP/1.1\r\nHost: " + url.host().toLatin1() + "\r\nConnection: close\r\n\r\n");
    QElapsedTimer timer;
    timer.start();
    // The reply ends when the server closes the connection, as the request asks. Waiting in steps
    // of one second lets the total time be checked in between.
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < answerTimeoutMs)
        socket.waitForReadyRead(1000);
    const QByteArray all = socket.readAll();
    const int headerEnd = all.indexOf("\r\n\r\n");
    const QList<QByteArray> headerLines = all.left(headerEnd).split('\n');
    answer.status = headerLines.value(0).split(' ').value(1).toInt();
    for (const QByteArray &line : headerLines) {
        const int colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "content-length")
            answer.announcedLength = line.mid(colon + 1).trimmed().toLongLong();
        else if (name == "content-type")
            answer.contentType = line.mid(colon + 1).trimmed();
    }
    answer.body = headerEnd < 0 ? QByteArray() : all.mid(headerEnd + 4);
    // Still connected means that time ran out. A body of 60 bytes where 100 were announced counts
    // as cut off.
    if (socket.state() == QAbstractSocket::ConnectedState)
        answer.error = QNetworkReply::TimeoutError;
    else if (headerEnd < 0 || answer.body.size() < answer.announcedLength)
        answer.error = QNetworkReply::RemoteHostClosedError;
    else
        answer.error = QNetworkReply::NoError;
    return answer;
}
