/*
 * Checks how ServerData fills its state from three sources: the launch arguments, the
 * server_ip.xml of the master service and the reply to GetServerInformation. Most tests make a
 * TestFolder, start a RefServerProcess where one is needed, build a Launcher and then compare
 * ServerData's fields and the lines in the log. The arguments decide where server_ip.xml is
 * fetched, and that file names the address GetServerInformation is asked at; tests of the reply
 * set this address by hand. The folder comes before the Launcher because LOG.txt is a relative
 * name that has to fall inside it.
 */
#include "localdata.h"
#include "ping.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "serverdata.h"
#include "testfolder.h"

#include <QDir>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

namespace {

// Each member is given the address of the one above it, and C++ builds members in the order they
// are declared, whatever the initializer list says. Keep this order: it also destroys them in
// reverse, so none outlives the object it was given.
struct Launcher {
    Launcher() : localData(&desktop), serverData(&localData) {}
    ScriptedDesktop desktop;
    LocalData localData;
    ServerData serverData;
};

QByteArray masterFile(const QByteArray &elements)
{
    // The elements go in as they are, with no escaping or check, so a caller can nest them or
    // leave one empty. Rows that need a broken document or a DTD spell out their own bytes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<servers>" + elements + "</servers>";
}

} // namespace

class TestServerData : public QObject
{
    Q_OBJECT

private slots:
    // Resources linked in from a static library are not registered by themselves. The macro cannot
    // be used inside a namespace, so the class has to stay outside the anonymous one above.
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    // The first entry of each list is the program's name, the second holds the letters and the
    // third the host. Letters are looked for one by one: "-proxy" has a p but neither d nor j, so
    // it gives proxy mode alone.
    void launchLettersSelectTheModes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("fastJoin");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("lines");
        const QString host = "http://127.0.0.1:8080";
        const QString proxyLine = "Init ## Using a Proxy server host. Launcher auto-updates are disabled!";
        const QString hostLine = "Init ## Using a custom Server host with an IP: " + host;
        QTest::newRow("none") << QStringList{"Tavrix"} << false << false << false << "" << "" << QStringList();
        // Both modes are on here, yet the title shows only " (Proxy)": proxy goes before direct in
        // the suffix.
        QTest::newRow("-pdj") << QStringList{"Tavrix", "-pdj", host} << true << true << true << host << " (Proxy)"
                              << QStringList{proxyLine, hostLine};
        QTest::newRow("/P upper case") << QStringList{"Tavrix", "/P", host} << true << false << false << host
                                       << " (Proxy)" << QStringList{proxyLine, hostLine};
        QTest::newRow("-proxy") << QStringList{"Tavrix", "-proxy", host} << true << false << false << host
                                << " (Proxy)" << QStringList{proxyLine, hostLine};
        QTest::newRow("-dj") << QStringList{"Tavrix", "-dj", host} << false << true << true << host << " (Direct)"
                             << QStringList{hostLine};
        QTest::newRow("-j without host") << QStringList{"Tavrix", "-j"} << false << false << true << "" << ""
                                         << QStringList();
        // The d alone turns direct mode on and logs the host line with nothing after the colon,
        // while "-j" without a host logs nothing. The host stays empty, so contentBase() keeps its
        // default address.
        QTest::newRow("-d without host") << QStringList{"Tavrix", "-d"} << false << true << false << "" << " (Direct)"
                                         << QStringList{"Init ## Using a custom Server host with an IP: "};
        QTest::newRow("letters only in the first argument")
            << QStringList{"Tavrix", "-x", "-pdj"} << false << false << false << "" << "" << QStringList();
    }
    void launchLettersSelectTheModes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, proxy);
        QFETCH(bool, direct);
        QFETCH(bool, fastJoin);
        QFETCH(QString, host);
        QFETCH(QString, suffix);
        QFETCH(QStringList, lines);
        TestFolder folder;
        Launcher launcher;
        // Clears whatever was logged up to here, so the comparison below sees the lines of
        // applyLaunchArguments() and no others.
        QFile::remove("LOG.txt");
        launcher.serverData.applyLaunchArguments(arguments);
        QCOMPARE(launcher.serverData.proxyMode, proxy);
        QCOMPARE(launcher.serverData.directMode, direct);
        QCOMPARE(launcher.serverData.fastJoin, fastJoin);
        QCOMPARE(launcher.serverData.customHost, host);
        QCOMPARE(launcher.localData.titleSuffix, suffix);
        QCOMPARE(folder.logLines(), lines);
        QCOMPARE(launcher.serverData.contentBase(),
                 host.isEmpty() ? QString("https://content.tavrix.example/tavrix/") : host + "/tavrix/");
    }

    void masterServiceNamesTheGameServer()
    {
        TestFolder folder;
        const QString data = folder.filePath("server");
        // The rules address sits one level deeper than the rest and must still be found, so
        // elements count by their name and not by their depth. The unknown element must not make
        // the check fail.
        QVERIFY(writeFile(data + "/content/server_ip.xml",
                  masterFile("<ip_server>127.0.0.1</ip_server><game_port_server>8680</game_port_server>"
                             "<nested><url_to_rules>https://rules.example.org/</url_to_rules></nested>"
                             "<url_to_records>https://records.example.org/</url_to_records>"
                             "<filechecker_url>http://127.0.0.1/files/manifest.bin</filechecker_url>"
                             "<unknown>ignored</unknown>")));
        RefServerProcess server(data);
        Launcher launcher;
        launcher.serverData.applyLaunchArguments({"Tavrix", "-d", server.url()});
        // The "-d" above has logged its host line; without this removal the log would hold three
        // lines instead of the two that checkMasterService() writes.
        QFile::remove("LOG.txt");

        QVERIFY(launcher.serverData.checkMasterService());
        QCOMPARE(launcher.serverData.engineUrl(), QString("http://127.0.0.1:8680/quillan-race-core/Engine.svc"));
        QCOMPARE(launcher.serverData.url_to_rules(), QString("https://rules.example.org/"));
        QCOMPARE(launcher.serverData.url_to_records(), QString("https://records.example.org/"));
        QCOMPARE(launcher.serverData.filechecker_url(), QString("http://127.0.0.1/files/manifest.bin"));
        QVERIFY(launcher.serverData.url_to_worldmap().isEmpty());
        const QStringList lines = folder.logLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString("Init ## Checking master-service availability..."));
        // The answer depends on the Qt build and the machine, so either one passes.
        QVERIFY(lines[1] == "Init ## TLS supported: true" || lines[1] == "Init ## TLS supported: false");

        // A later file can only overwrite, never clear, what an earlier one said.
        QVERIFY(writeFile(data + "/content/server_ip.xml",
                  masterFile("<ip_server>127.0.0.2</ip_server><game_port_server>8681</game_port_server>")));
        QVERIFY(launcher.serverData.checkMasterService());
        QCOMPARE(launcher.serverData.ip_server, QString("127.0.0.2"));
        QCOMPARE(launcher.serverData.url_to_rules(), QString("https://rules.example.org/"));
    }

    // A file that is missing and one that is empty count alike as a failed connection. Once there
    // is content, the game port decides: an address without a readable port is a failed parse. A
    // row that expects several log lines joins them with a line break.
    void masterServiceFailures_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        QTest::newRow("missing file") << false << QByteArray() << "Init !! Master-service connection failed";
        QTest::newRow("empty file") << true << QByteArray() << "Init !! Master-service connection failed";
        QTest::newRow("empty port") << true
                                    << masterFile("<ip_server>127.0.0.1</ip_server><game_port_server></game_port_server>")
                                    << "Init !! Master-service data parse failed";
        QTest::newRow("malformed before the port")
            << true << QByteArray("<servers><ip_server>127.0.0.1</ip_server><game_port_server><x/></game_port_server>")
            << "Init !! Master-service data parse failed";
        // Its entities would name the game server, or swell the document past its size limit.
        QTest::newRow("a DTD declaring the game server")
            << true
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE servers [<!ENTITY host \"127.0.0.1\">]>"
                          "<servers><ip_server>&host;</ip_server><game_port_server>4444</game_port_server></servers>")
            << "Init !! server_ip.xml was refused: it carries a DTD, whose entities are not read from a server.\n"
               "Init !! Master-service data parse failed";
    }
    void masterServiceFailures()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(QString, line);
        TestFolder folder;
        const QString data = folder.filePath("server");
        // The folder exists in every row, so "missing file" differs from the others by the file
        // alone.
        QDir().mkpath(data + "/content");
        if (present)
            QVERIFY(writeFile(data + "/content/server_ip.xml", content));
        RefServerProcess server(data);
        Launcher launcher;
        launcher.serverData.applyLaunchArguments({"Tavrix", "-d", server.url()});
        QVERIFY(!launcher.serverData.checkMasterService());
        const QStringList expected = line.split('\n');
        // Compares only the end of the log, as many lines as the row expects: two for the DTD row,
        // one for the others. What is logged before the failure need not be listed.
        QCOMPARE(folder.logLines().mid(folder.logLines().size() - expected.size()), expected);
    }

    // The figures are shown as they come: a text passes through, 1.5 keeps its fraction, and a
    // field that is null or absent leaves its place empty. So 12 online without a maximum reads
    // "12 / ", and an empty body leaves just " / ".
    void serverFiguresFollowTheReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("online");
        QTest::addColumn<QString>("registered");
        QTest::newRow("numbers") << QByteArray(R"({"onlineNumber": 12, "maxOnlinePlayers": 100, "numberOfRegistered": 3456})")
                                 << "12 / 100" << "3456";
        QTest::newRow("no maximum") << QByteArray(R"({"onlineNumber": 12, "numberOfRegistered": 7})") << "12 / "
                                    << "7";
        QTest::newRow("texts and null") << QByteArray(R"({"onlineNumber": "many", "maxOnlinePlayers": null, "numberOfRegistered": 1.5})")
                                        << "many / " << "1.5";
        QTest::newRow("empty body") << QByteArray() << " / " << "";
    }
    void serverFiguresFollowTheReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, online);
        QFETCH(QString, registered);
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        server.setServerInfo(QJsonDocument::fromJson(reply).object());
        // Empty bytes parse to an empty object, which is not the same as a reply without a body.
        // The rule asks for the latter on this one path.
        if (reply.isEmpty())
            server.rule({{"path", "/quillan-race-core/Engine.svc/GetServerInformation"}, {"empty", true}});
        Launcher launcher;
        // Takes the place of checkMasterService(): these two fields are all that is needed to
        // reach the game server.
        launcher.serverData.ip_server = "127.0.0.1";
        launcher.serverData.game_port_server = QString::number(server.port());
        launcher.serverData.refreshServerInformation();
        // Nothing waits between the call and these checks, so the texts have to be in place when
        // refreshServerInformation() returns.
        QCOMPARE(launcher.serverData.onlineText, online);
        QCOMPARE(launcher.serverData.registeredText, registered);
        QVERIFY2(launcher.serverData.pingText.endsWith(" ms") && launcher.serverData.pingText != "??? ms",
                 qPrintable(launcher.serverData.pingText));
        QCOMPARE(server.requests()[0].toObject()["headers"].toObject()["User-Agent"].toString(),
                 QString::fromUtf8(launcher.localData.userAgent()));
    }

    // In direct mode the first reply that carries qemoAllow settles the matter: true then false
    // stays enabled, false then true stays disabled. A reply without the field settles nothing, so
    // absent then "0" still disables. The texts "false" and "0" and the number 0 all count as
    // false. Outside direct mode the field has no effect.
    void fileCheckRuleAppliesOnceInDirectMode_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QList<QVariant>>("replies");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("disabledLines");
        QTest::newRow("direct, false then true") << true << QList<QVariant>{false, true} << false << 1;
        QTest::newRow("direct, false twice") << true << QList<QVariant>{false, false} << false << 1;
        QTest::newRow("direct, true then false") << true << QList<QVariant>{true, false} << true << 0;
        QTest::newRow("direct, absent then \"0\"") << true << QList<QVariant>{QVariant(), "0"} << false << 1;
        QTest::newRow("direct, text \"false\"") << true << QList<QVariant>{"false"} << false << 1;
        QTest::newRow("direct, number 0") << true << QList<QVariant>{0} << false << 1;
        QTest::newRow("normal mode, false") << false << QList<QVariant>{false} << true << 0;
    }
    void fileCheckRuleAppliesOnceInDirectMode()
    {
        QFETCH(bool, direct);
        QFETCH(QList<QVariant>, replies);
        QFETCH(bool, enabled);
        QFETCH(int, disabledLines);
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        Launcher launcher;
        launcher.serverData.directMode = direct;
        launcher.serverData.ip_server = "127.0.0.1";
        launcher.serverData.game_port_server = QString::number(server.port());
        for (const QVariant &allow : replies) {
            QJsonObject info{{"onlineNumber", 1}};
            // An invalid QVariant stands for an absent field. Inserting it would send a null
            // instead, which is another case.
            if (allow.isValid())
                info.insert("qemoAllow", QJsonValue::fromVariant(allow));
            server.setServerInfo(info);
            launcher.serverData.refreshServerInformation();
        }
        QCOMPARE(launcher.serverData.fileCheckEnabled, enabled);
        // Counts whole lines equal to this one, so "false twice" proves that the second refusal is
        // not logged again.
        QCOMPARE(folder.logLines().count("Init ## The file check is disabled by Server rules."), disabledLines);
    }

    void pingWithoutAnAnswerKeepsTheLastText_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("host name") << "localhost";
        QTest::newRow("not an address") << "999.1.1.1";
        QTest::newRow("empty") << "";
    }
    // A result of -1 means that no round trip was measured. The refresh must then leave the old
    // ping text alone, although the figures, having no reply either, fall back to " / ".
    void pingWithoutAnAnswerKeepsTheLastText()
    {
        QFETCH(QString, host);
        QCOMPARE(pingHost(host, 80, 1000), -1);
        TestFolder folder;
        Launcher launcher;
        launcher.serverData.ip_server = host;
        launcher.serverData.game_port_server = "1";
        // Gives the failed ping a known text to keep; 17 is an arbitrary value.
        launcher.serverData.pingText = "17 ms";
        launcher.serverData.refreshServerInformation();
        QCOMPARE(launcher.serverData.pingText, QString("17 ms"));
        QCOMPARE(launcher.serverData.onlineText, QString(" / "));
    }

    void pingMeasuresLoopback()
    {
        QTcpServer listener;
        // With no port given, the system picks a free one. The listener never has to accept, since
        // the system completes the connection for a listening socket by itself.
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const int roundTrip = pingHost("127.0.0.1", listener.serverPort(), 10000);
        // Zero is a valid result, as loopback can answer in less than a millisecond; only a
        // negative value means failure.
        QVERIFY2(roundTrip >= 0 && roundTrip < 1000, qPrintable(QString::number(roundTrip)));
    }
};

// Makes a QCoreApplication, so the tests need no display. The .moc file has to be included after
// the class, because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestServerData)
#include "test_serverdata.moc"
