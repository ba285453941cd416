#include "httpclient.h"
#include "refserverprocess.h"
#include "testfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

// The reference server's own routes: command line, accounts, recovery, server information, files.
namespace {

const QString engine = QStringLiteral("/quillan-race-core/Engine.svc");
const QByteArray serverIpXml = "<servers><ip_server>127.0.0.1</ip_server><game_port_server>8680</game_port_server>"
                               "</servers>\n";
const QByteArray gameFile = "bytes of a game file\n";
const QByteArray outsideText = "outside the served folders\n";

QByteArray digest(const QByteArray &password)
{
    return QCryptographicHash::hash(password, QCryptographicHash::Sha1).toHex();
}

QByteArray refusedXml(const QByteArray &description)
{
    return "<LoginStatusVO><UserId>0</UserId><LoginToken></LoginToken><Description>" + description
        + "</Description></LoginStatusVO>";
}

// The account id of a good sign-in or registration answer; 0 when it is anything else.
qint64 signedInId(const HttpAnswer &answer)
{
    static const QRegularExpression good("^<LoginStatusVO><UserId>([1-9][0-9]*)</UserId><LoginToken>[0-9a-f]{32}"
                                         "</LoginToken><Description></Description></LoginStatusVO>$");
    const QRegularExpressionMatch match = good.match(QString::fromUtf8(answer.body));
    return answer.status == 200 && match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

class TestRefServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<RefServerProcess> server;
    std::unique_ptr<HttpClient> client;

    void startServer(const QStringList &arguments)
    {
        client.reset();
        server.reset();
        server.reset(new RefServerProcess(folder->path(), arguments));
        client.reset(new HttpClient(server->url()));
        QVERIFY(server->isRunning());
    }

    HttpAnswer signIn(const QByteArray &encodedEmail, const QByteArray &passwordDigest)
    {
        return client->get(engine + "/User/authenticateUser?email=" + encodedEmail + "&password=" + passwordDigest);
    }

    HttpAnswer createUser(const QByteArray &encodedEmail, const QByteArray &passwordDigest)
    {
        return client->get(engine + "/User/createUser?email=" + encodedEmail + "&password=" + passwordDigest);
    }

private slots:
    void init()
    {
        folder.reset(new TestFolder);
        QDir(folder->path()).mkpath("content");
        QDir(folder->path()).mkpath("files/sub");
        folder->write("content/server_ip.xml", serverIpXml);
        folder->write("files/sub/game.dat", gameFile);
        folder->write("secret.txt", outsideText);
        startServer({"--account", "demo@tavrix.local:demo"});
    }

    void cleanup()
    {
        client.reset();
        server.reset();
        folder.reset();
    }

    void commandLineMistakes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("usage");
        QTest::newRow("no data folder") << QStringList{"--port", "0"} << "--data DIR is required" << true;
        QTest::newRow("missing data folder") << QStringList{"--data", "DATA/nowhere"} << "does not exist" << false;
        QTest::newRow("value missing") << QStringList{"--data"} << "--data needs a value" << true;
        QTest::newRow("port not a number") << QStringList{"--data", "DATA", "--port", "80x"}
                                           << "--port needs a number" << true;
        QTest::newRow("port too large") << QStringList{"--data", "DATA", "--port", "65536"}
                                        << "--port needs a number" << true;
        QTest::newRow("account without password") << QStringList{"--data", "DATA", "--account", "demo"}
                                                  << "--account needs EMAIL:PASSWORD" << true;
        QTest::newRow("unknown argument") << QStringList{"--data", "DATA", "--verbose"} << "unknown argument" << true;
    }

    void commandLineMistakes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(bool, usage);
        arguments.replaceInStrings("DATA", folder->path());
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(RefServerProcess::binaryPath(), arguments);
        QVERIFY(process.waitForFinished(10000));
        const QString output = QString::fromUtf8(process.readAll());
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(output.contains(message), qPrintable(output));
        QCOMPARE(output.contains("usage: refserver --data DIR"), usage);
        QVERIFY(!output.contains("PORT "));
    }

    void takenPortIsRefused()
    {
        const QString port = QString::number(server->port());
        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(RefServerProcess::binaryPath(), {"--data", folder->path(), "--port", port});
        QVERIFY(second.waitForFinished(10000));
        const QString output = QString::fromUtf8(second.readAll());
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(output.contains("cannot listen on 127.0.0.1:" + port), qPrintable(output));
        QCOMPARE(client->get("/tavrix/server_ip.xml").body, serverIpXml);
    }

    void signIn_data()
    {
        QTest::addColumn<QByteArray>("email");
        QTest::addColumn<QByteArray>("passwordDigest");
        QTest::addColumn<bool>("good");
        QTest::newRow("known account") << QByteArray("demo%40tavrix.local") << digest("demo") << true;
        QTest::newRow("wrong password") << QByteArray("demo%40tavrix.local") << digest("Demo") << false;
        QTest::newRow("password in clear") << QByteArray("demo%40tavrix.local") << QByteArray("demo") << false;
        QTest::newRow("unknown e-mail") << QByteArray("nobody%40tavrix.local") << digest("demo") << false;
        QTest::newRow("empty e-mail") << QByteArray() << digest("demo") << false;
    }

    void signIn()
    {
        QFETCH(QByteArray, email);
        QFETCH(QByteArray, passwordDigest);
        QFETCH(bool, good);
        const HttpAnswer answer = signIn(email, passwordDigest);
        QCOMPARE(answer.status, 200);
        if (good)
            QVERIFY2(signedInId(answer) != 0, answer.body.constData());
        else
            QCOMPARE(answer.body, refusedXml("LOGIN ERROR"));
    }

    void everySignInGetsANewToken()
    {
        const HttpAnswer first = signIn("demo%40tavrix.local", digest("demo"));
        const HttpAnswer second = signIn("demo%40tavrix.local", digest("demo"));
        QVERIFY(signedInId(first) != 0);
        QCOMPARE(signedInId(second), signedInId(first));
        QVERIFY(first.body != second.body);
    }

    void registration()
    {
        const HttpAnswer created = createUser("new%40tavrix.local", digest("secret"));
        const qint64 id = signedInId(created);
        QVERIFY2(id != 0, created.body.constData());
        QVERIFY(id != signedInId(signIn("demo%40tavrix.local", digest("demo"))));
        QCOMPARE(signedInId(signIn("new%40tavrix.local", digest("secret"))), id);

        const HttpAnswer again = createUser("new%40tavrix.local", digest("other"));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.body, refusedXml("Registration Error: Email already exists!"));
        QCOMPARE(signIn("new%40tavrix.local", digest("other")).body, refusedXml("LOGIN ERROR"));

        QCOMPARE(createUser("", digest("secret")).body,
                 refusedXml("Registration Error: Email and password are required!"));
        const QJsonObject info = QJsonDocument::fromJson(client->get(engine + "/GetServerInformation").body).object();
        QCOMPARE(info.value("numberOfRegistered"), QJsonValue(2));
    }

    void accountsSurviveARestartAndKeepNoDigest()
    {
        QVERIFY(signedInId(createUser("new%40tavrix.local", digest("secret"))) != 0);
        // --account leaves an existing account alone.
        startServer({"--account", "demo@tavrix.local:changed"});
        QVERIFY(signedInId(signIn("demo%40tavrix.local", digest("demo"))) != 0);
        QCOMPARE(signIn("demo%40tavrix.local", digest("changed")).body, refusedXml("LOGIN ERROR"));
        QVERIFY(signedInId(signIn("new%40tavrix.local", digest("secret"))) != 0);

        const QByteArray store = folder->read("accounts.sqlite");
        QVERIFY(store.contains("demo@tavrix.local"));
        QVERIFY(!store.contains(digest("demo")));
        QVERIFY(!store.contains(digest("secret")));
    }

    void recovery_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("known e-mail") << QByteArray("email=demo%40tavrix.local")
                                      << QByteArray("A password recovery link has been sent to demo@tavrix.local.");
        QTest::newRow("unknown e-mail") << QByteArray("email=nobody%40tavrix.local")
                                        << QByteArray("No account is registered with nobody@tavrix.local.");
        QTest::newRow("no e-mail") << QByteArray("email=")
                                   << QByteArray("Please give the e-mail address of your account.");
    }

    void recovery()
    {
        QFETCH(QByteArray, form);
        QFETCH(QByteArray, text);
        const HttpAnswer answer =
            client->post(engine + "/RecoveryPassword/forgotPassword", "application/x-www-form-urlencoded", form);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, text);
        QVERIFY(answer.contentType.startsWith("text/plain"));
    }

    void encodedValuesArriveIntact_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QString>("email");
        for (const QString email : {"a+b@tavrix.local", "tom&jerry=pals@tavrix.local", "first last@tavrix.local",
                                    "x#y@tavrix.local", "a+b&c=d e#f@tavrix.local"})
            QTest::newRow(qPrintable(email)) << QUrl::toPercentEncoding(email) << email;
        QTest::newRow("a plus left unencoded is a blank") << QByteArray("a+b%40tavrix.local")
                                                          << QString("a b@tavrix.local");
    }

    void encodedValuesArriveIntact()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QString, email);
        server->reset();
        signIn(encoded, digest("pw"));
        client->post(engine + "/RecoveryPassword/forgotPassword", "application/x-www-form-urlencoded",
                     "email=" + encoded);

        const QJsonArray requests = server->requests();
        QCOMPARE(requests.size(), 2);
        const QJsonObject query = requests.at(0)["query"].toObject();
        QCOMPARE(requests.at(0)["method"].toString(), QString("GET"));
        QCOMPARE(requests.at(0)["path"].toString(), engine + "/User/authenticateUser");
        QCOMPARE(query.value("email").toString(), email);
        QCOMPARE(query.value("password").toString(), QString(digest("pw")));
        QCOMPARE(requests.at(0)["headers"]["User-Agent"].toString(), QString(HttpClient::userAgent));
        QCOMPARE(requests.at(1)["method"].toString(), QString("POST"));
        QCOMPARE(requests.at(1)["form"]["email"].toString(), email);
        QVERIFY(requests.at(1)["query"].toObject().isEmpty());

        // The account is stored under the decoded e-mail.
        QVERIFY(signedInId(createUser(encoded, digest("pw"))) != 0);
        QVERIFY(signedInId(signIn(QUrl::toPercentEncoding(email), digest("pw"))) != 0);
    }

    void serverInformation()
    {
        const QString info = engine + "/GetServerInformation";
        const HttpAnswer standard = client->get(info);
        QCOMPARE(standard.contentType, QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(standard.body).object(),
                 (QJsonObject{{"onlineNumber", 12}, {"maxOnlinePlayers", 100}, {"numberOfRegistered", 1}}));

        const QByteArray fileDocument = "{\"onlineNumber\": \"7\", \"qemoAllow\": false}\n";
        folder->write("serverinfo.json", fileDocument);
        QCOMPARE(client->get(info).body, fileDocument);

        const QJsonObject replacement{{"onlineNumber", 3}, {"maxOnlinePlayers", 50}, {"qemoAllow", true}};
        server->setServerInfo(replacement);
        const HttpAnswer replaced = client->get(info);
        QCOMPARE(replaced.contentType, QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(replaced.body).object(), replacement);
    }

    void largeFileIsServedByteExact()
    {
        const qint64 size = (33 << 20) + 123;
        QFile file(folder->filePath("files/sub/large.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QRandomGenerator generator(42);
        QByteArray expected;
        expected.reserve(int(size));
        while (expected.size() < size) {
            QByteArray piece(int(qMin<qint64>(1 << 20, size - expected.size())), '\0');
            generator.fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / 4);
            expected += piece;
        }
        QCOMPARE(file.write(expected), size);
        file.close();

        // A client that hangs up early must not take the server down.
        QTcpSocket quitter;
        quitter.connectToHost(QStringLiteral("127.0.0.1"), server->port());
        QVERIFY(quitter.waitForConnected(10000));
        quitter.write("GET /files/sub/large.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(quitter.waitForReadyRead(10000));
        quitter.abort();

        const HttpAnswer answer = client->get("/files/sub/large.bin");
        QCOMPARE(answer.error, QNetworkReply::NoError);
        QCOMPARE(answer.announcedLength, size);
        QCOMPARE(answer.body.size(), int(size));
        QVERIFY(answer.body == expected);
        QVERIFY(server->isRunning());
    }

    void pathsStayInsideTheirFolders_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("file") << QByteArray("/files/sub/game.dat") << 200 << gameFile;
        QTest::newRow("content") << QByteArray("/tavrix/server_ip.xml") << 200 << serverIpXml;
        const QByteArray notFound = "Not found.\n";
        for (const char *target :
             {"/files/../secret.txt", "/files/%2e%2e/secret.txt", "/files/sub/..%2f..%2fsecret.txt",
              "/tavrix/../secret.txt", "/tavrix/..%2Fsecret.txt", "/files/sub/../sub/game.dat", "/files/..",
              "/files/sub", "/files/", "/files/missing.bin", "/tavrix/missing.xml", "/tavrix/../accounts.sqlite",
              "/quillan-race-core/Engine.svc/Unknown", "/"})
            QTest::newRow(target) << QByteArray(target) << 404 << notFound;
    }

    void pathsStayInsideTheirFolders()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const HttpAnswer answer = client->rawGet(target);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.body, body);
    }

    void contentTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("xml") << "launcher.xml" << QByteArray("application/xml");
        QTest::newRow("png") << "imageNews.png" << QByteArray("image/png");
        QTest::newRow("zip") << "launcherUpdate.zip" << QByteArray("application/zip");
        QTest::newRow("signature") << "launcherUpdate.zip.sig" << QByteArray("application/octet-stream");
        QTest::newRow("no extension") << "manifest" << QByteArray("application/octet-stream");
    }

    void contentTypes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contentType);
        folder->write("content/" + name, name.toUtf8());
        const HttpAnswer answer = client->get("/tavrix/" + name);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, name.toUtf8());
        QCOMPARE(answer.contentType, contentType);
    }
};

QTEST_GUILESS_MAIN(TestRefServer)
#include "test_refserver.moc"
