#include "pendingreply.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

PendingReply::PendingReply()
    : manager(std::make_unique<QNetworkAccessManager>())
{
}

PendingReply::PendingReply(PendingReply &&) noexcept = default;
PendingReply::~PendingReply() = default;

PendingReply PendingReply::get(const QNetworkRequest &request)
{
    PendingReply pending;
    pending.reply = pending.manager->get(request);
    return pending;
}

PendingReply PendingReply::post(const QNetworkRequest &request, const QByteArray &body)
{
    PendingReply pending;
    pending.reply = pending.manager->post(request, body);
    return pending;
}

QByteArray PendingReply::waitForBody()
{
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}
