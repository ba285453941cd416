/*
 * Fetches the game server's live figures and turns them into the texts the launcher shows. The
 * request goes to engineUrl, so checkMasterService has to have filled the host and port before.
 * The reply's JSON feeds the figures and the one-time server rule, and the ping follows last,
 * measured separately.
 */
#include "serverdata.h"

#include "eventlog.h"
#include "localdata.h"
#include "pendingreply.h"
#include "ping.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

namespace {

constexpr int pingTimeoutMs = 10000;

QString textOf(const QVariantMap &information, const QString &key)
{
    return information.value(key).toString();
}

} // namespace

void ServerData::refreshServerInformation()
{
    QNetworkRequest request(QUrl(engineUrl() + QStringLiteral("/GetServerInformation")));
    request.setRawHeader("User-Agent", localData->userAgent());
    const QByteArray body = PendingReply::get(request).waitForBody();
    const QVariantMap information = QJsonDocument::fromJson(body).object().toVariantMap();

    onlineText = textOf(information, QStringLiteral("onlineNumber")) + QStringLiteral(" / ")
                 + textOf(information, QStringLiteral("maxOnlinePlayers"));
    registeredText = textOf(information, QStringLiteral("numberOfRegistered"));
    applyServerRules(information);
    refreshPing();
}

void ServerData::applyServerRules(const QVariantMap &information)
{
    // A reply without the key gives a null value and leaves qemoApplied unset, so a later refresh
    // can still apply the rule.
    const QVariant allow = information.value(QStringLiteral("qemoAllow"));
    if (qemoApplied || !directMode || allow.isNull())
        return;
    fileCheckEnabled = allow.toBool();
    if (!fileCheckEnabled)
        writeLog(QStringLiteral("Init ## The file check is disabled by Server rules."));
    qemoApplied = true;
}

void ServerData::refreshPing()
{
    // The echo waits up to 10 s: it runs on a pool thread while the window stays live.
    const QString host = ip_server;
    const quint16 port = game_port_server.toUShort();
    QFutureWatcher<int> watcher;
    QEventLoop loop;
    // Connected before setFuture, so that even a very quick ping cannot finish unnoticed and leave
    // the loop waiting.
    connect(&watcher, &QFutureWatcher<int>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([host, port] { return pingHost(host, port, pingTimeoutMs); }));
    if (!watcher.isFinished())
        loop.exec();
    const int roundTrip = watcher.result();
    if (roundTrip >= 0)
        pingText = QString::number(roundTrip) + QStringLiteral(" ms");
}
