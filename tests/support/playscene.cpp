#include "playscene.h"

#include "accountclient.h"
#include "manifesttool.h"
#include "programnames.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

const QString PlayScene::racer = QStringLiteral("racer@example.org");
const QString PlayScene::racerPassword = QStringLiteral("correct horse");
const QByteArray PlayScene::gameData = QByteArrayLiteral("track data of the demo game\n");

PlayScene::PlayScene(quint16 port, const QString &game)
    : port(port)
    , game(game)
{
}

void PlayScene::start()
{
    QVERIFY(port != 0);
    publish();
    makeGameFolder(dataPath(QStringLiteral("files/game")));
    QCOMPARE(buildManifest(dataPath(QStringLiteral("files/game")), dataPath(QStringLiteral("files/manifest.bin"))),
             QString());
    refServer = std::make_unique<RefServerProcess>(
        data.path(), QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--account"),
                                 racer + QLatin1Char(':') + racerPassword});
    QVERIFY(refServer->isRunning());
}

void PlayScene::publish(const QByteArray &archiveLink)
{
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(port);
    QVERIFY(writeFile(dataPath(QStringLiteral("content/server_ip.xml")),
                      "<servers><ip_server>127.0.0.1</ip_server><game_port_server>" + QByteArray::number(port)
                          + "</game_port_server><filechecker_url>" + base + "/files/manifest.bin</filechecker_url>"
                          + "<filechecker_default_path>" + base + "/files/game/</filechecker_default_path>"
                          + "<url_to_download_the_game>https://get.tavrix.example/</url_to_download_the_game>"
                          + "<url_to_contentpack>" + (archiveLink.isEmpty() ? QByteArray() : base + archiveLink)
                          + "</url_to_contentpack></servers>"));
}

QString PlayScene::dataPath(const QString &name) const
{
    return data.filePath(name);
}

QString PlayScene::engineUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/quillan-race-core/Engine.svc").arg(port);
}

void PlayScene::makeGameFolder(const QString &folder) const
{
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/GLOBAL")));
    QFile::remove(folder + QStringLiteral("/nfsw.exe"));
    QVERIFY(QFile::copy(game, folder + QStringLiteral("/nfsw.exe")));
    QVERIFY(writeFile(folder + QStringLiteral("/GLOBAL/track.bin"), gameData));
}

void PlayScene::signIn(const TestFolder &folder, const QByteArray &settings, const QByteArray &language) const
{
    makeGameFolder(folder.filePath(QStringLiteral("game")));
    folder.write(updaterProgramName(), "");
    folder.write(QStringLiteral("settings.xml"),
                 "<SETTINGS><language>" + language + "</language><login>" + racer.toUtf8() + "</login><pass>"
                     + passwordDigest(racerPassword).toUtf8() + "</pass><path_to_game>"
                     + folder.filePath(QStringLiteral("game/nfsw.exe")).toUtf8() + "</path_to_game>" + settings
                     + "</SETTINGS>");
}
