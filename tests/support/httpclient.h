#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

// A finished HTTP exchange as a test sees it.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    qint64 announcedLength = -1; // the Content-Length header, -1 when absent
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QNetworkReply::RawHeaderPair> headers;

    // The value of a header of the reply, empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// Requests from a test to one server on loopback, each waited for in a local event loop.
class HttpClient
{
public:
    static const QByteArray userAgent;

    // `baseUrl` is "http://127.0.0.1:PORT".
    explicit HttpClient(const QString &baseUrl);

    // A request for the base URL followed by `pathAndQuery`, which is already percent-encoded.
    QNetworkRequest request(const QString &pathAndQuery) const;
    QNetworkReply *startGet(const QString &pathAndQuery);
    HttpAnswer get(const QString &pathAndQuery);
    // A GET that sends these headers too, for example {{"Range", "bytes=0-9"}}.
    HttpAnswer get(const QString &pathAndQuery, const QList<QNetworkReply::RawHeaderPair> &headers);
    HttpAnswer post(const QString &path, const QByteArray &contentType, const QByteArray &body);
    // Waits at most 30 s for the reply, then reads and deletes it.
    static HttpAnswer waitFor(QNetworkReply *reply);
    // One GET on its own connection with the target sent exactly as given, ".." parts included.
    // The answer is read until the server closes; a body shorter than its Content-Length
    // gives RemoteHostClosedError.
    HttpAnswer rawGet(const QByteArray &target) const;

private:
    QString baseUrl;
    QNetworkAccessManager manager;
};
