#include "refserverprocess.h"
#include "testfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString engine = QStringLiteral("/quillan-race-core/Engine.svc");
const QByteArray serverIpXml = "<servers><ip_server>127.0.0.1</ip_server><game_port_server>8680</game_port_server></servers>\n";
const QByteArray gameFile = "bytes of a game file\n";
const QByteArray outsideText = "outside the served folders\n";
const QByteArray userAgent = "TavrixTest/1";

QByteArray digest(const QByteArray &password)
{
    return QCryptographicHash::hash(password, QCryptographicHash::Sha1).toHex();
}

QByteArray refusedXml(const QByteArray &description)
{
    return "<LoginStatusVO><UserId>0</UserId><LoginToken></LoginToken><Description>" + description
        + "</Description></LoginStatusVO>";
}

struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    qint64 announcedLength = -1;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

Answer waitFor(QNetworkReply *reply)
{
    std::unique_ptr<QNetworkReply> owner(reply);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!reply->isFinished())
        reply->abort();
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    if (reply->hasRawHeader("Content-Length"))
        answer.announcedLength = reply->rawHeader("Content-Length").toLongLong();
    answer.error = reply->error();
    return answer;
}

// One request on a fresh connection with the target sent exactly as given, so paths with
// ".." reach the server unchanged; the connection is closed after the answer.
Answer rawGet(quint16 port, const QByteArray &target)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    Answer answer;
    if (!socket.waitForConnected(10000))
        return answer;
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 10000)
        socket.waitForReadyRead(1000);
    const QByteArray all = socket.readAll();
    const int headerEnd = all.indexOf("\r\n\r\n");
    answer.status = all.left(all.indexOf("\r\n")).split(' ').value(1).toInt();
    answer.body = headerEnd < 0 ? QByteArray() : all.mid(headerEnd + 4);
    return answer;
}

} // namespace

class TestRefServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<RefServerProcess> server;
    std::unique_ptr<QNetworkAccessManager> manager;

    QNetworkRequest request(const QString &pathAndQuery) const
    {
        QNetworkRequest request(QUrl::fromEncoded((server->url() + pathAndQuery).toUtf8()));
        request.setRawHeader("User-Agent", userAgent);
        return request;
    }

    Answer get(const QString &pathAndQuery) { return waitFor(manager->get(request(pathAndQuery))); }

    Answer post(const QString &path, const QByteArray &contentType, const QByteArray &body)
    {
        QNetworkRequest postRequest = request(path);
        postRequest.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        return waitFor(manager->post(postRequest, body));
    }

    Answer signIn(const QByteArray &encodedEmail, const QByteArray &passwordDigest)
    {
        return get(engine + "/User/authenticateUser?email=" + encodedEmail + "&password=" + passwordDigest);
    }

    Answer createUser(const QByteArray &encodedEmail, const QByteArray &passwordDigest)
    {
        return get(engine + "/User/createUser?email=" + encodedEmail + "&password=" + passwordDigest);
    }

    // The account id of a good sign-in or registration answer; 0 when it is anything else.
    static qint64 signedInId(const Answer &answer)
    {
        static const QRegularExpression good("^<LoginStatusVO><UserId>([1-9][0-9]*)</UserId><LoginToken>[0-9a-f]{32}"
                                             "</LoginToken><Description></Description></LoginStatusVO>$");
        const QRegularExpressionMatch match = good.match(QString::fromUtf8(answer.body));
        return answer.status == 200 && match.hasMatch() ? match.captured(1).toLongLong() : 0;
    }

    void startServer(const QStringList &arguments)
    {
        server.reset();
        server.reset(new RefServerProcess(folder->path(), arguments));
        QVERIFY(server->isRunning());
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
        manager.reset(new QNetworkAccessManager);
        manager->setProxy(QNetworkProxy::NoProxy);
        startServer({"--account", "demo@tavrix.local:demo"});
    }

    void cleanup()
    {
        manager.reset();
        server.reset();
        folder.reset();
    }

    void commandLineMistakes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no data folder") << QStringList{"--port", "0"} << "--data DIR is required";
        QTest::newRow("missing data folder") << QStringList{"--data", "DATA/nowhere"} << "does not exist";
        QTest::newRow("value missing") << QStringList{"--data"} << "--data needs a value";
        QTest::newRow("port not a number") << QStringList{"--data", "DATA", "--port", "80x"} << "--port needs a number";
        QTest::newRow("port too large") << QStringList{"--data", "DATA", "--port", "65536"} << "--port needs a number";
        QTest::newRow("account without password") << QStringList{"--data", "DATA", "--account", "demo"}
                                                  << "--account needs EMAIL:PASSWORD";
        QTest::newRow("unknown argument") << QStringList{"--data", "DATA", "--verbose"} << "unknown argument";
    }

    void commandLineMistakes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        arguments.replaceInStrings("DATA", folder->path());
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(RefServerProcess::binaryPath(), arguments);
        QVERIFY(process.waitForFinished(10000));
        const QString output = QString::fromUtf8(process.readAll());
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(output.contains(message), qPrintable(output));
        QVERIFY2(output.contains("usage: refserver") || message == "does not exist", qPrintable(output));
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
        QCOMPARE(get("/tavrix/server_ip.xml").body, serverIpXml);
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
        const Answer answer = signIn(email, passwordDigest);
        QCOMPARE(answer.status, 200);
        if (good)
            QVERIFY2(signedInId(answer) != 0, answer.body.constData());
        else
            QCOMPARE(answer.body, refusedXml("LOGIN ERROR"));
    }

    void everySignInGetsANewToken()
    {
        const Answer first = signIn("demo%40tavrix.local", digest("demo"));
        const Answer second = signIn("demo%40tavrix.local", digest("demo"));
        QVERIFY(signedInId(first) != 0);
        QCOMPARE(signedInId(second), signedInId(first));
        QVERIFY(first.body != second.body);
    }

    void registration()
    {
        const Answer created = createUser("new%40tavrix.local", digest("secret"));
        const qint64 id = signedInId(created);
        QVERIFY2(id != 0, created.body.constData());
        QVERIFY(id != signedInId(signIn("demo%40tavrix.local", digest("demo"))));
        QCOMPARE(signedInId(signIn("new%40tavrix.local", digest("secret"))), id);

        const Answer again = createUser("new%40tavrix.local", digest("other"));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.body, refusedXml("Registration Error: Email already exists!"));
        QCOMPARE(signIn("new%40tavrix.local", digest("other")).body, refusedXml("LOGIN ERROR"));

        QCOMPARE(createUser("", digest("secret")).body,
                 refusedXml("Registration Error: Email and password are required!"));
        const QJsonObject info = QJsonDocument::fromJson(get(engine + "/GetServerInformation").body).object();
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
        const Answer answer =
            post(engine + "/RecoveryPassword/forgotPassword", "application/x-www-form-urlencoded", form);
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
        post(engine + "/RecoveryPassword/forgotPassword", "application/x-www-form-urlencoded", "email=" + encoded);

        const QJsonArray requests = server->requests();
        QCOMPARE(requests.size(), 2);
        const QJsonObject query = requests.at(0)["query"].toObject();
        QCOMPARE(requests.at(0)["method"].toString(), QString("GET"));
        QCOMPARE(requests.at(0)["path"].toString(), engine + "/User/authenticateUser");
        QCOMPARE(query.value("email").toString(), email);
        QCOMPARE(query.value("password").toString(), QString(digest("pw")));
        QCOMPARE(requests.at(0)["headers"]["User-Agent"].toString(), QString(userAgent));
        QCOMPARE(requests.at(1)["method"].toString(), QString("POST"));
        QCOMPARE(requests.at(1)["form"]["email"].toString(), email);
        QVERIFY(requests.at(1)["query"].toObject().isEmpty());

        // The account is stored under the decoded e-mail.
        QVERIFY(signedInId(createUser(encoded, digest("pw"))) != 0);
        QVERIFY(signedInId(signIn(QUrl::toPercentEncoding(email), digest("pw"))) != 0);
    }

    void resetForgetsRequestsAndRules()
    {
        server->rule({{"path", "/tavrix/server_ip.xml"}, {"status", 503}});
        QCOMPARE(get("/tavrix/server_ip.xml").status, 503);
        QCOMPARE(server->requests().size(), 1);
        server->reset();
        QCOMPARE(server->requests().size(), 0);
        QCOMPARE(get("/tavrix/server_ip.xml").status, 200);
        QCOMPARE(server->requests().size(), 1);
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
                              << QByteArray("<html><head><title>502 Bad Gateway</title></head><body>The upstream "
                                            "server did not answer.</body></html>")
                              << QByteArray("text/html");
        QTest::newRow("html with status") << info << QJsonObject{{"html", true}, {"status", 504}} << 504
                                          << QByteArray("<html><head><title>502 Bad Gateway</title></head><body>The "
                                                        "upstream server did not answer.</body></html>")
                                          << QByteArray("text/html");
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
        const Answer normal = get(path);
        rule.insert("path", path);
        server->rule(rule);
        server->rule({{"path", "/files/other"}, {"status", 500}});

        const Answer bent = get(path);
        QCOMPARE(bent.status, status);
        QCOMPARE(bent.body, body);
        QCOMPARE(bent.contentType, contentType);

        server->rule({{"path", path}});
        const Answer again = get(path);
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
        const QByteArray expected = get(path).body;
        QVERIFY(expected.size() > cutAfter);
        server->rule({{"path", path}, {"cutAfter", cutAfter}});

        const Answer cut = get(path);
        QCOMPARE(cut.announcedLength, qint64(expected.size()));
        QVERIFY2(cut.error != QNetworkReply::NoError, qPrintable(QString::number(cut.error)));
        QCOMPARE(cut.body, expected.left(cutAfter));

        // A cut beyond the end sends the whole body and keeps the connection.
        server->rule({{"path", path}, {"cutAfter", expected.size()}});
        const Answer full = get(path);
        QCOMPARE(full.error, QNetworkReply::NoError);
        QCOMPARE(full.body, expected);
    }

    void delayHoldsOnlyItsOwnPath()
    {
        server->rule({{"path", "/tavrix/server_ip.xml"}, {"delayMs", 1500}});
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *delayed = manager->get(request("/tavrix/server_ip.xml"));
        const Answer quick = get("/files/sub/game.dat");
        QCOMPARE(quick.body, gameFile);
        QVERIFY(!delayed->isFinished());
        const Answer late = waitFor(delayed);
        QCOMPARE(late.body, serverIpXml);
        QVERIFY2(timer.elapsed() >= 1450, qPrintable(QString::number(timer.elapsed())));
    }

    void badControlBodies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << "/control/rule" << QByteArray("path=/x") << "a rule is a JSON object";
        QTest::newRow("array") << "/control/rule" << QByteArray("[]") << "a rule is a JSON object";
        QTest::newRow("no path") << "/control/rule" << QByteArray("{\"status\": 500}") << "needs a \"path\"";
        QTest::newRow("relative path") << "/control/rule" << QByteArray("{\"path\": \"files/x\"}") << "\"path\" must be";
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
        const Answer answer = post(path, "application/json", body);
        QCOMPARE(answer.status, 400);
        QVERIFY2(QString::fromUtf8(answer.body).contains(message), answer.body.constData());
        QCOMPARE(get("/tavrix/server_ip.xml").status, 200);
        QCOMPARE(get(engine + "/GetServerInformation").body,
                 QByteArray("{\"onlineNumber\":12,\"maxOnlinePlayers\":100,\"numberOfRegistered\":1}"));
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
            piece[piece.size() - 1] = char(expected.size() / 4096);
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

        const Answer answer = get("/files/sub/large.bin");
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
        for (const char *target : {"/files/../secret.txt", "/files/%2e%2e/secret.txt", "/files/sub/..%2f..%2fsecret.txt",
                                   "/tavrix/../secret.txt", "/tavrix/..%2Fsecret.txt", "/files/sub/../sub/game.dat",
                                   "/files/..", "/files/sub", "/files/", "/files/missing.bin", "/tavrix/missing.xml",
                                   "/tavrix/../accounts.sqlite", "/quillan-race-core/Engine.svc/Unknown", "/"})
            QTest::newRow(target) << QByteArray(target) << 404 << notFound;
    }

    void pathsStayInsideTheirFolders()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const Answer answer = rawGet(server->port(), target);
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
        const Answer answer = get("/tavrix/" + name);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, name.toUtf8());
        QCOMPARE(answer.contentType, contentType);
    }

    void serverInformation()
    {
        const QString info = engine + "/GetServerInformation";
        const Answer standard = get(info);
        QCOMPARE(standard.contentType, QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(standard.body).object(),
                 (QJsonObject{{"onlineNumber", 12}, {"maxOnlinePlayers", 100}, {"numberOfRegistered", 1}}));

        const QByteArray fileDocument = "{\"onlineNumber\": \"7\", \"qemoAllow\": false}\n";
        folder->write("serverinfo.json", fileDocument);
        QCOMPARE(get(info).body, fileDocument);

        const QJsonObject replacement{{"onlineNumber", 3}, {"maxOnlinePlayers", 50}, {"qemoAllow", true}};
        server->setServerInfo(replacement);
        const Answer replaced = get(info);
        QCOMPARE(replaced.contentType, QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(replaced.body).object(), replacement);
    }

    void controlRequestsAreNotRecorded()
    {
        server->reset();
        server->rule({{"path", "/x"}});
        server->setServerInfo({});
        QCOMPARE(rawGet(server->port(), "/control/typo").status, 404);
        QCOMPARE(server->requests().size(), 0);
        QCOMPARE(get("/nothing/here").status, 404);
        const QJsonArray requests = server->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0)["path"].toString(), QString("/nothing/here"));
    }
};

QTEST_GUILESS_MAIN(TestRefServer)
#include "test_refserver.moc"
