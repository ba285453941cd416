#pragma once

#include "buildsettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

class LocalData;

// Whether a document from the server may be read: one with a DTD is not, as its entities could
// swell it far past its size limit or name other files. False, with one log line under `area`
// ("Init", "CheckUpdate"), for a document that has one.
bool isReadableServerDocument(const QByteArray &data, const QString &name, const QString &area);

// The launch mode, the game server as the master service describes it, and its live figures.
class ServerData : public QObject
{
    Q_OBJECT

public:
    explicit ServerData(LocalData *localData);

    // Reads the launch letters p, d, j from the first argument and the host from the second.
    void applyLaunchArguments(const QStringList &arguments);
    QString contentBase() const;
    QString engineUrl() const;
    bool checkMasterService();
    void refreshServerInformation();
    // Offers a published launcher of a different version; ends the process when accepted and
    // the updater has started.
    void CheckUpdate();

    QString url_to_download_the_game() const { return m_url_to_download_the_game; }
    QString url_to_contentpack() const { return m_url_to_contentpack; }
    QString url_to_records() const { return m_url_to_records; }
    QString url_to_rules() const { return m_url_to_rules; }
    QString url_to_worldmap() const { return m_url_to_worldmap; }
    QString filechecker_url() const { return m_filechecker_url; }
    QString filechecker_default_path() const { return m_filechecker_default_path; }

    bool proxyMode = false;
    bool directMode = false;
    bool fastJoin = false;
    QString customHost;
    bool fileCheckEnabled = true;
    bool qemoApplied = false;
    QString pingText = QStringLiteral("??? ms");
    QString onlineText = QStringLiteral("???");
    QString registeredText = QStringLiteral("???");
    QString ip_server;
    QString game_port_server;
    // Where the updates of every platform are published; tests point it at their own server.
    QString updateFolderUrl = QString::fromUtf8(BuildSettings::updateUrl);

private:
    void applyServerRules(const QVariantMap &information);
    void refreshPing();

    QString m_url_to_download_the_game;
    QString m_url_to_contentpack;
    QString m_url_to_records;
    QString m_url_to_rules;
    QString m_url_to_worldmap;
    QString m_filechecker_url;
    QString m_filechecker_default_path;
    LocalData *localData;
};
