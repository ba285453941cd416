#pragma once

#include <QByteArray>
#include <QNetworkRequest>

#include <memory>

// One request to the game server through an access manager of its own. The caller sends
// it, may log, then waits in a nested event loop, so the window stays live meanwhile.
// The reply is held to the size limit of a game web service reply and given up when the
// server stalls; either fails like an unreachable server.
class PendingReply
{
public:
    static PendingReply get(const QNetworkRequest &request);
    static PendingReply post(const QNetworkRequest &request, const QByteArray &body);
    PendingReply(PendingReply &&) noexcept;
    ~PendingReply();

    // The whole body, whatever the HTTP status; empty when no reply arrived, when it passed
    // its size limit and when the server stalled.
    QByteArray waitForBody();

private:
    struct Transfer;
    explicit PendingReply(std::unique_ptr<Transfer> transfer);

    std::unique_ptr<Transfer> transfer;
};
