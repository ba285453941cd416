#include "contentdecoder.h"
#include "httpclient.h"
#include "refserverprocess.h"
#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <memory>

// The reference server's control routes: misbehaviour rules, the request record, reset.
namespace {

const QString engine = QStringLiteral("/quillan-race-core/Engine.svc");
const QByteArray serverIpXml = "<servers><ip_server>127.0.0.1</ip_server></servers>\n";
const QByteArray gameFile = "bytes of a game file\n";
const QByteArray badGatewayPage = "<html><head><title>502 Bad Gateway</title></head>"
                                  "<body>The upstream server did not answer.</body></html>";

// One exchange on a socket of its own, read until `bodyBytes` of the body are in, the server
// closes or `timeoutMs` pass.
struct RawExchange {
    QByteArray head;
    QByteArray body;
    bool stillOpen = false;
    qint64 elapsedMs = 0;
};

RawExchange exchange(quint16 port, const QByteArray &target, qint64 bodyBytes, int timeoutMs = 10000)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    RawExchange result;
    if (!socket.waitForConnected(timeoutMs))
        return result;
    // As the launcher asks: compressed bodies are welcome.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip, deflate\r\n\r\n");
    QElapsedTimer timer;
    timer.start();
    QByteArray all;
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs) {
        socket.waitForReadyRead(100);
        all += socket.readAll();
        const int headEnd = all.indexOf("\r\n\r\n");
        if (headEnd >= 0 && all.size() - headEnd - 4 >= bodyBytes)
            break;
    }
    all += socket.readAll();
    result.elapsedMs = timer.elapsed();
    result.stillOpen = socket.state() == QAbstractSocket::ConnectedState;
    const int headEnd = all.indexOf("\r\n\r\n");
    result.head = all.left(headEnd + 2);
    result.body = headEnd < 0 ? QByteArray() : all.mid(headEnd + 4);
    return result;
}

QByteArray headerOf(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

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
        QTest::newRow("body of the test's choosing") << engine + "/User/authenticateUser"
                                                    << QJsonObject{{"body", "<Description>one\r\ntwo</Description>"}} << 200
                                                    << QByteArray("<Description>one\r\ntwo</Description>")
                                                    << QByteArray("application/xml; charset=utf-8");
        QTest::newRow("body with a status") << info << QJsonObject{{"body", "{}"}, {"status", 503}} << 503
                                            << QByteArray("{}") << QByteArray("application/json");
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

    void echoQuotesTheRequestTarget_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<int>("status");
        QTest::newRow("404 page") << QJsonObject{{"echo", true}} << 404;
        QTest::newRow("with its own status") << QJsonObject{{"echo", true}, {"status", 500}} << 500;
    }
    void echoQuotesTheRequestTarget()
    {
        QFETCH(QJsonObject, rule);
        QFETCH(int, status);
        const QString path = engine + "/User/authenticateUser";
        const QString target = path + "?email=racer%40example.org&password=0123456789abcdef0123456789abcdef01234567";
        rule.insert("path", path);
        server->rule(rule);
        const HttpAnswer echoed = client->get(target);
        QCOMPARE(echoed.status, status);
        QCOMPARE(echoed.contentType, QByteArray("text/html"));
        QVERIFY2(echoed.body.contains("The requested URL " + target.toUtf8() + " was not found"), echoed.body.constData());
    }

    void setCookieRidesOnTheReply()
    {
        server->rule({{"path", "/tavrix/server_ip.xml"}, {"setCookie", "session=abc123; Path=/"}});
        const RawExchange answer = exchange(server->port(), "/tavrix/server_ip.xml", serverIpXml.size());
        QCOMPARE(headerOf(answer.head, "Set-Cookie"), QByteArray("session=abc123; Path=/"));
        QCOMPARE(answer.body, serverIpXml);
        QVERIFY(headerOf(exchange(server->port(), "/files/sub/game.dat", gameFile.size()).head, "Set-Cookie").isEmpty());
    }

    void endlessBodyKeepsComing()
    {
        server->rule({{"path", "/tavrix/server_ip.xml"}, {"endless", true}});
        const qint64 wanted = 3 << 20;
        const RawExchange answer = exchange(server->port(), "/tavrix/server_ip.xml", wanted);
        QVERIFY(answer.head.startsWith("HTTP/1.1 200"));
        QVERIFY2(answer.stillOpen, answer.head.constData());
        QVERIFY(answer.body.size() >= wanted);
        // Neither announced nor compressed by the server library, though the client would take it.
        QVERIFY(headerOf(answer.head, "Content-Length").isEmpty());
        QVERIFY(headerOf(answer.head, "Content-Encoding").isEmpty());
        QCOMPARE(answer.body.left(3 * serverIpXml.size()), serverIpXml + serverIpXml + serverIpXml);
    }

    void gzipBombInflatesToItsSize_data()
    {
        QTest::addColumn<qint64>("inflated");
        QTest::newRow("less than one MiB") << qint64(1000);
        QTest::newRow("whole MiBs") << qint64(4 << 20);
        QTest::newRow("MiBs and a rest") << qint64((3 << 20) + 5);
    }
    void gzipBombInflatesToItsSize()
    {
        QFETCH(qint64, inflated);
        server->rule({{"path", "/files/sub/game.dat"}, {"gzipBomb", double(inflated)}});
        // Qt's client inflates and checks the stream's length and checksum itself.
        const HttpAnswer inflatedByQt = client->get("/files/sub/game.dat");
        QCOMPARE(inflatedByQt.error, QNetworkReply::NoError);
        QCOMPARE(inflatedByQt.body, QByteArray(int(inflated), '\0'));
    }

    void gzipBombIsSmallOnTheWire()
    {
        const qint64 inflated = (256LL << 20) + 123;
        server->rule({{"path", "/tavrix/server_ip.xml"}, {"gzipBomb", double(inflated)}});
        const RawExchange answer = exchange(server->port(), "/tavrix/server_ip.xml", 1LL << 40);
        QCOMPARE(headerOf(answer.head, "Content-Encoding"), QByteArray("gzip"));
        QCOMPARE(headerOf(answer.head, "Content-Length").toLongLong(), qint64(answer.body.size()));
        QVERIFY2(answer.body.size() < inflated / 900, qPrintable(QString::number(answer.body.size())));
        ContentDecoder decoder;
        QVERIFY(decoder.start("gzip"));
        qint64 zeros = 0;
        bool onlyZeros = true;
        QVERIFY(decoder.decode(answer.body, [&](const char *data, int size) {
            onlyZeros = onlyZeros && std::all_of(data, data + size, [](char c) { return c == 0; });
            zeros += size;
            return true;
        }));
        QVERIFY(decoder.isComplete());
        QVERIFY(onlyZeros);
        QCOMPARE(zeros, inflated);
    }

    void dripSendsAByteAtATime()
    {
        folder->write("files/sub/drip.txt", "abcde");
        server->rule({{"path", "/files/sub/drip.txt"}, {"dripMs", 150}});
        QElapsedTimer timer;
        timer.start();
        const HttpAnswer dripped = client->get("/files/sub/drip.txt");
        QCOMPARE(dripped.body, QByteArray("abcde"));
        QVERIFY2(timer.elapsed() >= 5 * 150 - 50, qPrintable(QString::number(timer.elapsed())));

        server->rule({{"path", "/tavrix/server_ip.xml"}, {"endless", true}, {"dripMs", 150}});
        const RawExchange endless = exchange(server->port(), "/tavrix/server_ip.xml", 4);
        QCOMPARE(endless.body, serverIpXml.left(4));
        QVERIFY(endless.stillOpen);
        QVERIFY2(endless.elapsedMs >= 4 * 150 - 50, qPrintable(QString::number(endless.elapsedMs)));
    }

    void silentHoldsTheRequestUntilTheRulesChange()
    {
        server->rule({{"path", "/tavrix/server_ip.xml"}, {"silent", true}});
        QNetworkReply *held = client->startGet("/tavrix/server_ip.xml");
        QTest::qWait(1500);
        QVERIFY(!held->isFinished());
        QVERIFY(!held->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        QCOMPARE(client->get("/files/sub/game.dat").body, gameFile);
        QVERIFY(!held->isFinished());

        server->reset();
        QElapsedTimer timer;
        timer.start();
        const HttpAnswer released = HttpClient::waitFor(held);
        QCOMPARE(released.status, 504);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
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

    void prefixRulesHoldEveryPathBelowThem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("below the prefix") << "/files/other.bin" << 503;
        QTest::newRow("the longest prefix goes first") << "/files/sub/other.bin" << 502;
        QTest::newRow("the path's own rule goes first") << "/files/sub/game.dat" << 504;
        QTest::newRow("outside the prefix") << "/tavrix/server_ip.xml" << 200;
        QTest::newRow("the prefix without its slash") << "/files" << 404;
    }
    void prefixRulesHoldEveryPathBelowThem()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        server->rule({{"path", "/files/*"}, {"status", 503}});
        server->rule({{"path", "/files/sub/*"}, {"status", 502}});
        server->rule({{"path", "/files/sub/game.dat"}, {"status", 504}});
        QCOMPARE(client->get(path).status, status);
    }

    void prefixDelayHoldsEachRequest()
    {
        // As a distant file host: every file's request waits the same time.
        folder->write("files/sub/other.dat", "other");
        server->rule({{"path", "/files/*"}, {"delayMs", 50}});
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 10; ++i)
            QCOMPARE(client->get(i % 2 ? "/files/sub/game.dat" : "/files/sub/other.dat").status, 200);
        QVERIFY2(timer.elapsed() >= 10 * 50, qPrintable(QString::number(timer.elapsed())));
    }

    void requestRecordKeepsTheLatest()
    {
        // The server keeps the latest 4096 requests.
        const int kept = 4096;
        QList<QNetworkReply *> replies;
        for (int i = 0; i < kept; ++i)
            replies.append(client->startGet(QString("/nothing/%1").arg(i)));
        for (QNetworkReply *reply : replies)
            QCOMPARE(HttpClient::waitFor(reply).status, 404);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(client->get(QString("/latest/%1").arg(i)).status, 404);

        const QJsonArray requests = server->requests();
        QCOMPARE(requests.size(), kept);
        QSet<QString> earlier;
        for (int i = 0; i < kept - 10; ++i)
            earlier.insert(requests.at(i)["path"].toString());
        QCOMPARE(earlier.size(), kept - 10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(requests.at(kept - 10 + i)["path"].toString(), QString("/latest/%1").arg(i));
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
        QTest::newRow("echo and html") << "/control/rule" << QByteArray("{\"path\": \"/x\", \"echo\": true, \"html\": true}")
                                       << "exclude each other";
        QTest::newRow("body and empty") << "/control/rule" << QByteArray("{\"path\": \"/x\", \"body\": \"a\", \"empty\": true}")
                                        << "exclude each other";
        QTest::newRow("silent with a delay") << "/control/rule"
                                             << QByteArray("{\"path\": \"/x\", \"silent\": true, \"delayMs\": 5}")
                                             << "\"silent\" excludes";
        QTest::newRow("bomb and endless") << "/control/rule"
                                          << QByteArray("{\"path\": \"/x\", \"gzipBomb\": 1000, \"endless\": true}")
                                          << "\"gzipBomb\" excludes";
        QTest::newRow("negative bomb") << "/control/rule" << QByteArray("{\"path\": \"/x\", \"gzipBomb\": -1}")
                                       << "\"gzipBomb\" must be";
        QTest::newRow("slow drip") << "/control/rule" << QByteArray("{\"path\": \"/x\", \"dripMs\": 60001}")
                                   << "\"dripMs\" must be";
        QTest::newRow("cookie over two lines") << "/control/rule"
                                               << QByteArray("{\"path\": \"/x\", \"setCookie\": \"a=b\\r\\nX: y\"}")
                                               << "\"setCookie\" must be";
        QTest::newRow("endless not a switch") << "/control/rule" << QByteArray("{\"path\": \"/x\", \"endless\": 1}")
                                              << "\"endless\" must be true or false";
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
