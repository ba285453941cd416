#pragma once

#include <QByteArray>
#include <QNetworkRequest>

#include <memory>

// One request to the game server through an access manager of its own. The caller sends
// it, may log, then waits in a nested event loop, so the window stays live meanwhile.
// The reply is held to the size limit and the deadline of a game web service reply, given
// up when the server stalls and refused when it redirects; each fails like an unreachable
// server. Every failure, an error status included, writes its log line.
class PendingReply
{
public:
    static PendingReply get(const QNetworkRequest &request);
    static PendingReply post(const QNetworkRequest &request, const QByteArray &body);
    PendingReply(PendingReply &&) noexcept;
    ~PendingReply();

    // The whole body, whatever the HTTP status but a redirect; empty when no reply arrived,
    // when it passed its size limit or deadline and when the server stalled.
    QByteArray waitForBody();

private:
    struct Transfer;
    explicit PendingReply(std::unique_ptr<Transfer> transfer);

    std::unique_ptr<Transfer> transfer;
};
