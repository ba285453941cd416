#pragma once

#include <QByteArray>
#include <QNetworkRequest>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// One request to the game server through an access manager of its own. The caller sends
// it, may log, then waits in a nested event loop, so the window stays live meanwhile.
class PendingReply
{
public:
    static PendingReply get(const QNetworkRequest &request);
    static PendingReply post(const QNetworkRequest &request, const QByteArray &body);
    PendingReply(PendingReply &&) noexcept;
    ~PendingReply();

    // The whole body, whatever the HTTP status; empty when no reply arrived.
    QByteArray waitForBody();

private:
    PendingReply();

    std::unique_ptr<QNetworkAccessManager> manager;
    QNetworkReply *reply = nullptr;
};
