/*
 * Turns the launch arguments into a mode and a host, then learns from the master service which
 * game server to use. applyLaunchArguments has to come first, since contentBase builds its address
 * from customHost and checkMasterService downloads server_ip.xml from there. That document fills
 * ip_server, game_port_server and the addresses behind the getters, so engineUrl gives a usable
 * address only afterwards. isReadableServerDocument guards the parse here and also serves the
 * update check.
 */
#include "serverdata.h"

#include "buildsettings.h"
#include "eventlog.h"
#include "filedownloader.h"
#include "localdata.h"
#include "pendingreply.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QXmlStreamReader>

bool isReadableServerDocument(const QByteArray &data, const QString &name, const QString &area)
{
    // Reads no further than the root element. A malformed document passes too: the caller's own
    // reader meets the same error.
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            writeLog(area + QStringLiteral(" !! ") + name
                     + QStringLiteral(" was refused: it carries a DTD, whose entities are not read from a server."));
            return false;
        }
        // A DTD stands before the root element; without one, an entity is a reader error.
        if (token == QXmlStreamReader::StartElement || reader.hasError())
            return true;
    }
    return true;
}

ServerData::ServerData(LocalData *localData)
    : QObject(nullptr)
    , localData(localData)
{
}

void ServerData::applyLaunchArguments(const QStringList &arguments)
{
    // The letters are looked for in argument 1 and the host in argument 2. They combine in any
    // order and case: "PJ" sets proxyMode and fastJoin and leaves directMode false.
    if (arguments.size() > 1) {
        const QString letters = arguments.at(1);
        proxyMode = letters.contains(QLatin1Char('p'), Qt::CaseInsensitive);
        directMode = letters.contains(QLatin1Char('d'), Qt::CaseInsensitive);
        fastJoin = letters.contains(QLatin1Char('j'), Qt::CaseInsensitive);
    }
    if (proxyMode)
        writeLog(QStringLiteral("Init ## Using a Proxy server host. Launcher auto-updates are disabled!"));
    if (proxyMode || directMode) {
        // A missing host gives an empty string here, and contentBase then falls back to the
        // built-in address.
        customHost = arguments.value(2);
        writeLog(QStringLiteral("Init ## Using a custom Server host with an IP: ") + customHost);
    }
    if (proxyMode)
        localData->titleSuffix = QStringLiteral(" (Proxy)");
    else if (directMode)
        localData->titleSuffix = QStringLiteral(" (Direct)");
}

QString ServerData::contentBase() const
{
    // The host goes in front unchanged, so it has to bring its own scheme and no closing slash.
    if (!customHost.isEmpty())
        return customHost + QStringLiteral("/tavrix/");
    return QString::fromUtf8(BuildSettings::defaultContentBase);
}

QString ServerData::engineUrl() const
{
    return QStringLiteral("http://") + ip_server + QLatin1Char(':') + game_port_server
           + QStringLiteral("/quillan-race-core/Engine.svc");
}

bool ServerData::checkMasterService()
{
    // Built once per process, on the first check.
    static const QHash<QString, QString ServerData::*> members = {
        {QStringLiteral("ip_server"), &ServerData::ip_server},
        {QStringLiteral("game_port_server"), &ServerData::game_port_server},
        {QStringLiteral("url_to_worldmap"), &ServerData::m_url_to_worldmap},
        {QStringLiteral("url_to_download_the_game"), &ServerData::m_url_to_download_the_game},
        {QStringLiteral("url_to_contentpack"), &ServerData::m_url_to_contentpack},
        {QStringLiteral("url_to_records"), &ServerData::m_url_to_records},
        {QStringLiteral("url_to_rules"), &ServerData::m_url_to_rules},
        {QStringLiteral("filechecker_url"), &ServerData::m_filechecker_url},
        {QStringLiteral("filechecker_default_path"), &ServerData::m_filechecker_default_path},
    };

    writeLog(QStringLiteral("Init ## Checking master-service availability..."));
    writeLog(QStringLiteral("Init ## TLS supported: ")
             + (QSslSocket::supportsSsl() ? QStringLiteral("true") : QStringLiteral("false")));

    FileDownloader downloader(QUrl(contentBase() + QStringLiteral("server_ip.xml")), TransferLimits::masterService);
    downloader.waitUntilDownloaded();

    const QByteArray data = downloader.downloadedData();
    if (data.isEmpty()) {
        writeLog(QStringLiteral("Init !! Master-service connection failed"));
        return false;
    }
    if (!isReadableServerDocument(data, QStringLiteral("server_ip.xml"), QStringLiteral("Init"))) {
        writeLog(QStringLiteral("Init !! Master-service data parse failed"));
        return false;
    }
    QXmlStreamReader reader(data);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The element's name picks the member to fill, at whatever depth it stands; an unknown
        // element is passed over, but its children are still visited.
        const auto member = members.constFind(reader.name().toString());
        if (member == members.constEnd())
            continue;
        const QString text = reader.readElementText();
        // readElementText raises an error when it meets a child element; leaving here keeps such
        // text out of the member.
        if (reader.hasError())
            break;
        this->*(member.value()) = text;
    }
    // Only the host and port decide the result; a document without the other addresses still
    // counts as a success.
    if (!ip_server.isEmpty() && !game_port_server.isEmpty())
        return true;
    writeLog(QStringLiteral("Init !! Master-service data parse failed"));
    return false;
}
