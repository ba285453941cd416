/*
 * Runs one web request whose reply is collected in the background of the event loop. get and post
 * start a Transfer, whose ReplyBody feeds the received bytes and reports when to give up.
 * waitForBody then blocks its caller until the reply has finished, and returns what was collected.
 */
#include "pendingreply.h"

#include "replybody.h"
#include "transferlimits.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

// Kept on the heap, so the connections to it survive moves of the PendingReply.
struct PendingReply::Transfer {
    void start(QNetworkReply *started);
    void take();
    void abandon();

    // Declared before body and so destroyed after it: the connections bound to body are gone
    // before the manager deletes its reply.
    QNetworkAccessManager manager;
    QNetworkReply *reply = nullptr;
    std::unique_ptr<ReplyBody> body;
    QByteArray received;
    bool failed = false;
};

void PendingReply::Transfer::start(QNetworkReply *started)
{
    reply = started;
    // Taken as it arrives, so the network layer never queues more than this much.
    reply->setReadBufferSize(TransferLimits::serviceReply.bytes);
    body = std::make_unique<ReplyBody>(reply, TransferLimits::serviceReply);
    QObject::connect(reply, &QNetworkReply::readyRead, body.get(), [this] { take(); });
    QObject::connect(body.get(), &ReplyBody::givenUp, body.get(), [this] { abandon(); });
}

void PendingReply::Transfer::take()
{
    if (!failed && !body->take(received))
        abandon();
}

void PendingReply::Transfer::abandon()
{
    // Set before abort(), whose finished signal ends the loop in waitForBody: the last take there
    // must add nothing to the cleared bytes.
    failed = true;
    received.clear();
    reply->abort();
}

PendingReply::PendingReply(std::unique_ptr<Transfer> transfer)
    : transfer(std::move(transfer))
{
}

PendingReply::PendingReply(PendingReply &&) noexcept = default;
PendingReply::~PendingReply() = default;

namespace {

QNetworkRequest prepared(QNetworkRequest request)
{
    ReplyBody::prepare(request);
    return request;
}

} // namespace

PendingReply PendingReply::get(const QNetworkRequest &request)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->start(transfer->manager.get(prepared(request)));
    return PendingReply(std::move(transfer));
}

PendingReply PendingReply::post(const QNetworkRequest &request, const QByteArray &body)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->start(transfer->manager.post(prepared(request), body));
    return PendingReply(std::move(transfer));
}

QByteArray PendingReply::waitForBody()
{
    QNetworkReply *reply = transfer->reply;
    // A reply that finished while the caller was busy will not emit finished again, so a loop
    // entered now would not end.
    if (!reply->isFinished() && !transfer->failed) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    transfer->take();
    // The reply is given up for deletion here, so this method may be called only once.
    reply->deleteLater();
    return transfer->received;
}
