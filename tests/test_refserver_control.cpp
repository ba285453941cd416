#include "httpclient.h"
#include "refserverprocess.h"
#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

#include <memory>

// The reference server's control routes: misbehaviour rules, the request record, reset.
namespace {

const QString engine = QStringLiteral("/quillan-race-core/Engine.svc");
const QByteArray serverIpXml = "<servers><ip_server>127.0.0.1</ip_server></servers>\n";
const QByteArray gameFile = "bytes of a game file\n";
const QByteArray badGatewayPage = "<html><head><title>502 Bad Gateway</title></head>"
                                  "<body>The upstream server did not answer.</body></html>";

} // namespace

class TestRefServerControl : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<RefServerProcess> server;
    std::unique_ptr<HttpClient> client;

private slots:
    void init()
    {
        folder.reset(new TestFolder);
        QDir(folder->path()).mkpath("content");
        QDir(folder->path()).mkpath("files/sub");
        folder->write("content/server_ip.xml", serverIpXml);
        folder->write("files/sub/game.dat", gameFile);
        server.reset(new RefServerProcess(folder->path()));
        client.reset(new HttpClient(server->url()));
        QVERIFY(server->isRunning());
    }

    void cleanup()
    {
        client.reset();
        server.reset();
        folder.reset();
    }

    void misbehaviour_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        const QString info = engine + "/GetServerInformation";
        QTest::newRow("status") << "/tavrix/server_ip.xml" << QJsonObject{{"status", 503}} << 503 << serverIpXml
                                << QByteArray("application/xml");
        QTest::newRow("html") << info << QJsonObject{{"html", true}} << 502
                              << badGatewayPage << QByteArray("text/html");
        QTest::newRow("html with status") << info << QJsonObject{{"html", true}, {"status", 504}} << 504
                                          << badGatewayPage << QByteArray("text/html");
        QTest::newRow("empty") << "/files/sub/game.dat" << QJsonObject{{"empty", true}} << 200 << QByteArray()
                               << QByteArray("application/octet-stream");
        QTest::newRow("empty sign-in") << engine + "/User/authenticateUser" << QJsonObject{{"empty", true}} << 200
                                       << QByteArray() << QByteArray("application/xml; charset=utf-8");
        QTest::newRow("no misbehaviour") << "/tavrix/server_ip.xml" << QJsonObject{{"delayMs", 0}, {"cutAfter", -1}}
                                         << 200 << serverIpXml << QByteArray("application/xml");
    }

    void misbehaviour()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, rule);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        const HttpAnswer normal = client->get(path);
        rule.insert("path", path);
        server->rule(rule);
        server->rule({{"path", "/files/other"}, {"status", 500}});

        const HttpAnswer bent = client->get(path);
        QCOMPARE(bent.status, status);
        QCOMPARE(bent.body, body);
        QCOMPARE(bent.contentType, contentType);

        server->rule({{"path", path}});
        const HttpAnswer again = client->get(path);
        QCOMPARE(again.status, normal.status);
        QCOMPARE(again.body, normal.body);
    }

    void cutMidBody_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("cutAfter");
        QTest::newRow("file at 0") << "/files/sub/cut.bin" << 0;
        QTest::newRow("file at 1000") << "/files/sub/cut.bin" << 1000;
        QTest::newRow("file past its first piece") << "/files/sub/cut.bin" << (1 << 20) + 7;
        QTest::newRow("document at 10") << "/tavrix/server_ip.xml" << 10;
        QTest::newRow("answer made in memory at 20") << engine + "/GetServerInformation" << 20;
    }

    void cutMidBody()
    {
        QFETCH(QString, path);
        QFETCH(int, cutAfter);
        QByteArray whole(3 << 20, '\0');
        for (int i = 0; i < whole.size(); ++i)
            whole[i] = char(i * 7 + i / 251);
        folder->write("files/sub/cut.bin", whole);
        const QByteArray expected = client->get(path).body;
        QVERIFY(expected.size() > cutAfter);
        server->rule({{"path", path}, {"cutAfter", cutAfter}});

        const HttpAnswer cut = client->rawGet(path.toUtf8());
        QCOMPARE(cut.status, 200);
        QCOMPARE(cut.announcedLength, qint64(expected.size()));
        QCOMPARE(cut.body, expected.left(cutAfter));
        QCOMPARE(cut.error, QNetworkReply::RemoteHostClosedError);

        // Qt's own client gets the same bytes. Qt 5.15 at times finishes such a reply without
        // an error, so its error code is not checked here: a downloader must compare the
        // bytes it received with the Content-Length itself.
        const HttpAnswer seenByQt = client->get(path);
        QCOMPARE(seenByQt.announcedLength, qint64(expected.size()));
        QCOMPARE(seenByQt.body, expected.left(cutAfter));

        // A cut at the end or beyond sends the whole body.
        server->rule({{"path", path}, {"cutAfter", expected.size()}});
        const HttpAnswer full = client->rawGet(path.toUtf8());
        QCOMPARE(full.error, QNetworkReply::NoError);
        QCOMPARE(full.body, expected);
        QCOMPARE(client->get(path).body, expected);
    }

    void delayHoldsOnlyItsOwnPath()
    {
        server->rule({{"path", "/tavrix/server_ip.xml"}, {"delayMs", 1500}});
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *delayed = client->startGet("/tavrix/server_ip.xml");
        const HttpAnswer quick = client->get("/files/sub/game.dat");
        QCOMPARE(quick.body, gameFile);
        QVERIFY(!delayed->isFinished());
        const HttpAnswer late = HttpClient::waitFor(delayed);
        QCOMPARE(late.body, serverIpXml);
        QVERIFY2(timer.elapsed() >= 1450, qPrintable(QString::number(timer.elapsed())));
    }

    void resetForgetsRequestsAndRules()
    {
        server->rule({{"path", "/tavrix/server_ip.xml"}, {"status", 503}});
        QCOMPARE(client->get("/tavrix/server_ip.xml").status, 503);
        QCOMPARE(server->requests().size(), 1);
        server->reset();
        QCOMPARE(server->requests().size(), 0);
        QCOMPARE(client->get("/tavrix/server_ip.xml").status, 200);
        QCOMPARE(server->requests().size(), 1);
    }

    void controlRequestsAreNotRecorded()
    {
        server->reset();
        server->rule({{"path", "/x"}});
        server->setServerInfo({});
        QCOMPARE(client->rawGet("/control/typo").status, 404);
        QCOMPARE(server->requests().size(), 0);
        QCOMPARE(client->get("/nothing/here").status, 404);
        const QJsonArray requests = server->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0)["path"].toString(), QString("/nothing/here"));
    }

    void badControlBodies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << "/control/rule" << QByteArray("path=/x") << "a rule is a JSON object";
        QTest::newRow("array") << "/control/rule" << QByteArray("[]") << "a rule is a JSON object";
        QTest::newRow("no path") << "/control/rule" << QByteArray("{\"status\": 500}") << "needs a \"path\"";
        QTest::newRow("relative path") << "/control/rule" << QByteArray("{\"path\": \"files/x\"}")
                                       << "\"path\" must be";
        QTest::newRow("misspelt key") << "/control/rule" << QByteArray("{\"path\": \"/x\", \"cutafter\": 5}")
                                      << "unknown rule key \"cutafter\"";
        QTest::newRow("status out of range") << "/control/rule" << QByteArray("{\"path\": \"/x\", \"status\": 42}")
                                             << "\"status\" must be";
        QTest::newRow("negative delay") << "/control/rule" << QByteArray("{\"path\": \"/x\", \"delayMs\": -1}")
                                        << "\"delayMs\" must be";
        QTest::newRow("fractional cut") << "/control/rule" << QByteArray("{\"path\": \"/x\", \"cutAfter\": 1.5}")
                                        << "\"cutAfter\" must be";
        QTest::newRow("html and empty") << "/control/rule"
                                        << QByteArray("{\"path\": \"/x\", \"html\": true, \"empty\": true}")
                                        << "exclude each other";
        QTest::newRow("server information not an object") << "/control/serverinfo" << QByteArray("[12]")
                                                          << "is a JSON object";
    }

    void badControlBodies()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        const HttpAnswer answer = client->post(path, "application/json", body);
        QCOMPARE(answer.status, 400);
        QVERIFY2(QString::fromUtf8(answer.body).contains(message), answer.body.constData());
        QCOMPARE(client->get("/tavrix/server_ip.xml").status, 200);
        QCOMPARE(client->get(engine + "/GetServerInformation").body,
                 QByteArray("{\"onlineNumber\":12,\"maxOnlinePlayers\":100,\"numberOfRegistered\":0}"));
    }
};

QTEST_GUILESS_MAIN(TestRefServerControl)
#include "test_refserver_control.moc"
