#include "accountclient.h"
#include "fixedreplyserver.h"
#include "localdata.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "serverdata.h"
#include "testfolder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

namespace {

const QString email = "racer@example.org";
const QString password = "correct horse";

// A launcher's view of one game server on loopback.
struct Client {
    explicit Client(quint16 port)
        : localData(&desktop)
        , serverData(&localData)
        , accounts(&serverData, &localData)
    {
        serverData.ip_server = "127.0.0.1";
        serverData.game_port_server = QString::number(port);
    }
    ScriptedDesktop desktop;
    LocalData localData;
    ServerData serverData;
    AccountClient accounts;
};

void clearLog()
{
    QFile::remove("LOG.txt");
}

} // namespace

class TestAccountClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void digestIsSha1OfTheUtf8Password_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        QTest::newRow("ascii") << "test" << "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3";
        QTest::newRow("empty") << "" << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
        QTest::newRow("cyrillic") << QString::fromUtf8("пароль") << "5670b4358ae287fe8e74c2ff6f6293f905409077";
    }
    void digestIsSha1OfTheUtf8Password()
    {
        QFETCH(QString, password);
        QFETCH(QString, digest);
        QCOMPARE(passwordDigest(password), digest);
    }

    void registeredAccountSignsIn()
    {
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        Client client(server.port());
        QString description;
        QVERIFY(client.accounts.registration(email, passwordDigest(password), description));
        QCOMPARE(description, QString());

        clearLog();
        QCOMPARE(client.accounts.check_user(email, passwordDigest(password), description), 0);
        QCOMPARE(folder.logLines(), (QStringList{"check_user | authorization...",
                                                 "authorization | receiving the information...",
                                                 "authorization | done, data processing"}));

        QString id, token;
        QVERIFY(client.accounts.authorization(email, passwordDigest(password), id, token, description));
        QVERIFY(id.toInt() > 0);
        QCOMPARE(token.size(), 32);
        const QByteArray log = folder.read("LOG.txt");
        QVERIFY(!log.contains(passwordDigest(password).toLatin1()));
        QVERIFY(!log.contains(token.toLatin1()));
        QVERIFY(!log.contains("127.0.0.1"));
    }

    void wrongPasswordIsRefused()
    {
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        Client client(server.port());
        QString description;
        QVERIFY(client.accounts.registration(email, passwordDigest(password), description));
        clearLog();

        QCOMPARE(client.accounts.check_user(email, passwordDigest("wrong"), description), 1);
        QCOMPARE(description, QString("LOGIN ERROR"));
        const QStringList lines = folder.logLines();
        QCOMPARE(lines.size(), 7);
        QVERIFY(lines[3].startsWith("authorization | reply = \"<"));
        QCOMPARE(lines.mid(4), (QStringList{"check_user | LoginToken = \"\"", "check_user | UserId = \"0\"",
                                            "check_user | Description = \"LOGIN ERROR\""}));
        QVERIFY(!folder.read("LOG.txt").contains(passwordDigest("wrong").toLatin1()));
    }

    void existingEmailCannotRegisterAgain()
    {
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        Client client(server.port());
        QString description;
        QVERIFY(client.accounts.registration(email, passwordDigest(password), description));
        QVERIFY(!client.accounts.registration(email, passwordDigest("other"), description));
        QCOMPARE(description, QString("Registration Error: Email already exists!"));
        QVERIFY(folder.logLines().last().startsWith("registration | reply = \""));
    }

    void emailReachesTheServerIntact_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("plus") << "racer+team@example.org";
        QTest::newRow("ampersand and equals") << "a&password=0000@example.org";
        QTest::newRow("blank and hash") << "first last#1@example.org";
        QTest::newRow("cyrillic") << QString::fromUtf8("гонщик@example.org");
    }
    void emailReachesTheServerIntact()
    {
        QFETCH(QString, address);
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        Client client(server.port());
        QString description;
        QVERIFY(client.accounts.registration(address, passwordDigest(password), description));
        QCOMPARE(client.accounts.check_user(address, passwordDigest(password), description), 0);
        QCOMPARE(client.accounts.forgotPassword(address).contains(address), true);

        const QJsonArray requests = server.requests();
        QCOMPARE(requests.size(), 3);
        for (int i = 0; i < 2; ++i) {
            const QJsonObject request = requests[i].toObject();
            QCOMPARE(request["query"].toObject()["email"].toString(), address);
            QCOMPARE(request["query"].toObject()["password"].toString(), passwordDigest(password));
            QCOMPARE(request["query"].toObject().size(), 2);
        }
        const QJsonObject recovery = requests[2].toObject();
        QCOMPARE(recovery["method"].toString(), QString("POST"));
        QCOMPARE(recovery["form"].toObject()["email"].toString(), address);
        for (const QJsonValue &request : requests) {
            QCOMPARE(request.toObject()["headers"].toObject()["User-Agent"].toString(),
                     QString::fromUtf8(client.localData.userAgent()));
        }
    }

    void nothingToCheckMakesNoRequest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty e-mail") << "" << passwordDigest("x");
        QTest::newRow("empty digest") << email << "";
    }
    void nothingToCheckMakesNoRequest()
    {
        QFETCH(QString, address);
        QFETCH(QString, digest);
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        Client client(server.port());
        clearLog();
        QString description;
        QCOMPARE(client.accounts.check_user(address, digest, description), 1);
        QCOMPARE(description, QString());
        QCOMPARE(folder.logLines(), QStringList{"check_user | login == '' || encrypt_pass == ''"});
        QCOMPARE(server.requests().size(), 0);
    }

    void unusualRepliesAreReadAsFarAsTheyGo_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("description");
        QTest::newRow("not XML") << QByteArray("Service Unavailable") << 1 << "\n";
        QTest::newRow("none of the elements") << QByteArray("<reply><status>ok</status></reply>") << 1 << "\n";
        QTest::newRow("token but id 0")
            << QByteArray("<r><UserId>0</UserId><LoginToken>abc</LoginToken></r>") << 1 << "\n";
        QTest::newRow("second description wins")
            << QByteArray("<r><Description>first</Description><Description>second</Description></r>") << 1 << "second";
        QTest::newRow("html error page")
            << QByteArray("<html><head><title>502 Bad Gateway</title></head><body>upstream down</body></html>") << 1
            << "502 Bad Gateway\nupstream down";
        QTest::newRow("good reply in unusual places")
            << QByteArray("<a><b><UserId>42</UserId></b><LoginToken>tok</LoginToken></a>") << 0 << "";
    }
    void unusualRepliesAreReadAsFarAsTheyGo()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, verdict);
        QFETCH(QString, description);
        TestFolder folder;
        FixedReplyServer server(body, 500);
        Client client(server.serverPortNumber());
        QString result;
        QCOMPARE(client.accounts.check_user(email, passwordDigest(password), result), verdict);
        QCOMPARE(result, description);
        if (verdict == 1 && body.contains("abc")) {
            QVERIFY(!folder.read("LOG.txt").contains("abc"));
            QVERIFY(folder.logLines().contains("check_user | LoginToken = \"[secret]\""));
        }
    }

    void noReplyMeansTheServerIsAway()
    {
        TestFolder folder;
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        Client client(port);
        clearLog();
        QString description = "unchanged";
        QCOMPARE(client.accounts.check_user(email, passwordDigest(password), description), 2);
        QCOMPARE(description, QString("unchanged"));
        QCOMPARE(folder.logLines(), (QStringList{"check_user | authorization...",
                                                 "authorization | receiving the information...",
                                                 "authorization | reply = null", "check_user | failed"}));
        QVERIFY(!client.accounts.registration(email, passwordDigest(password), description));
        QCOMPARE(description, QString());
        QCOMPARE(client.accounts.forgotPassword(email), QString());
    }

    void emptyBodyCountsAsNoReply()
    {
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        server.rule({{"path", "/quillan-race-core/Engine.svc/User/authenticateUser"}, {"empty", true}});
        Client client(server.port());
        QString description;
        QCOMPARE(client.accounts.check_user(email, passwordDigest(password), description), 2);
    }
};

QTEST_GUILESS_MAIN(TestAccountClient)
#include "test_accountclient.moc"
