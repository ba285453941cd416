/*
 * Sends requests through PendingReply to local servers and compares the body from waitForBody(),
 * and in most tests the whole log, with what is expected. RefServerProcess is steered by rules set
 * for a path before the request is made; RawReplyServer sends a reply written out byte for byte,
 * for a redirect and for damaged compression. A dropped reply gives an empty body and one network
 * line, so it is the log that tells the reasons apart.
 */
#include "pendingreply.h"
#include "rawreplyserver.h"
#include "refserverprocess.h"
#include "testfolder.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

// Requests to the game web service: held to their size limit, decoded in bounded pieces,
// without cookies.
namespace {

const QString information = QStringLiteral("/quillan-race-core/Engine.svc/GetServerInformation");
const QString signIn = QStringLiteral("/quillan-race-core/Engine.svc/User/authenticateUser");
// The tail of the log line after the address, including its leading blank. The limit is 1048576
// bytes.
const QString limitLine = QStringLiteral(" sent more than 1 MiB, the limit for a game web service reply: the reply was dropped.");

QNetworkRequest requestFor(const QString &url)
{
    return QNetworkRequest(QUrl(url));
}

} // namespace

class TestPendingReply : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<RefServerProcess> server;

private slots:
    // The server works in a folder inside the test folder, so the test folder has to be made
    // first.
    void init()
    {
        folder.reset(new TestFolder);
        server.reset(new RefServerProcess(folder->filePath("server"), {"--account", "racer@example.org:secret"}));
        QVERIFY(server->isRunning());
    }

    void cleanup()
    {
        // The server goes first, while the folder it was given still exists.
        server.reset();
        folder.reset();
    }

    void replyPastItsLimitFailsLikeNoReply_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::newRow("endless body") << QJsonObject{{"endless", true}};
        // This is 17179869184 bytes, or 2 to the power of 34, which a JSON number, held as a
        // double, represents exactly.
        QTest::newRow("gzip bomb of 16 GiB") << QJsonObject{{"gzipBomb", 16.0 * (1LL << 30)}};
        // Only the line about the limit is expected here; the status 500 adds no line of its own.
        QTest::newRow("endless error page") << QJsonObject{{"endless", true}, {"status", 500}};
    }
    void replyPastItsLimitFailsLikeNoReply()
    {
        QFETCH(QJsonObject, rule);
        // The rows leave the path out, so it is added to the fetched copy before the rule is sent.
        rule.insert("path", information);
        server->rule(rule);
        const QString url = server->url() + information;
        QVERIFY(PendingReply::get(requestFor(url)).waitForBody().isEmpty());
        QCOMPARE(folder->logLines(), QStringList{"Network !! " + url + limitLine});
    }

    void everyBodyUnderTheLimitIsKept_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("lines");
        // With no other entry the rule holds just the path, and the server gives its ordinary
        // reply.
        QTest::newRow("as served") << QJsonObject()
                                   << QByteArray("{\"onlineNumber\":12,\"maxOnlinePlayers\":100,\"numberOfRegistered\":1}")
                                   << QStringList();
        // 921600 zero bytes after decoding, below the limit of 1048576, so the body must come
        // through whole and without a log line.
        QTest::newRow("compressed") << QJsonObject{{"gzipBomb", 900 * 1024}} << QByteArray(900 * 1024, '\0') << QStringList();
        // Its body is read like any other, and its status logged.
        QTest::newRow("an error page") << QJsonObject{{"html", true}}
                                       << QByteArray("<html><head><title>502 Bad Gateway</title></head>"
                                                     "<body>The upstream server did not answer.</body></html>")
                                       << QStringList{"Network !! @url@ answered 502 Bad Gateway."};
    }
    // The rows cannot know the server's address, because Qt Test calls the data function before
    // init() starts the server. They write @url@ instead, which is replaced in the last
    // comparison. An empty list stays empty and so demands an empty log.
    void everyBodyUnderTheLimitIsKept()
    {
        QFETCH(QJsonObject, rule);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, lines);
        rule.insert("path", information);
        server->rule(rule);
        QCOMPARE(PendingReply::get(requestFor(server->url() + information)).waitForBody(), body);
        QCOMPARE(folder->logLines(), lines.replaceInStrings("@url@", server->url() + information));
    }

    void redirectIsRefused()
    {
        // Content-Length matches the 37 bytes of the body, so the reply arrives complete and is
        // dropped only for being a redirect. The target carries a password in its query, which the
        // expected log line must not show.
        RawReplyServer moved("HTTP/1.1 302 Found\r\nLocation: http://elsewhere.example/sign-in?password=abc\r\n"
                             "Content-Length: 37\r\nConnection: close\r\n\r\n<LoginStatusVO><UserId>1</UserId></x>");
        const QString url = moved.url() + signIn;
        QVERIFY(PendingReply::get(requestFor(url + "?email=racer%40example.org")).waitForBody().isEmpty());
        QCOMPARE(folder->logLines(), QStringList{"Network !! " + url + " answered 302 Found, a redirect to "
                                                 "http://elsewhere.example/sign-in: redirects are not followed, the reply "
                                                 "was dropped."});
    }

    // The 9 bytes announced are the 9 bytes sent, so the transfer itself succeeds and only
    // decoding can fail.
    void damagedCompressionFailsLikeNoReply()
    {
        RawReplyServer broken("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot gzip!");
        const QString url = broken.url() + information;
        QVERIFY(PendingReply::get(requestFor(url)).waitForBody().isEmpty());
        QCOMPARE(folder->logLines(), QStringList{"Network !! " + url + " sent a damaged compressed body: the reply was dropped."});
    }

    // The limit applies to the reply: the form posted here is tiny, and the endless answer must be
    // dropped just as it is for a GET.
    void postsAreHeldToTheLimitToo()
    {
        const QString recovery = "/quillan-race-core/Engine.svc/RecoveryPassword/forgotPassword";
        server->rule({{"path", recovery}, {"endless", true}});
        QNetworkRequest request = requestFor(server->url() + recovery);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QVERIFY(PendingReply::post(request, "email=racer%40example.org").waitForBody().isEmpty());
        QCOMPARE(folder->logLines(), QStringList{"Network !! " + server->url() + recovery + limitLine});
    }

    // The request carries an address and a password in its query, while the expected line ends at
    // the path. The rule is given the bare path and still applies to the request with its query.
    void theLoggedAddressCarriesNoQuery()
    {
        server->rule({{"path", signIn}, {"endless", true}});
        const QString query = "?email=racer%40example.org&password=e53e230f35ee1f058832fec639bce320e95a6ebf";
        QVERIFY(PendingReply::get(requestFor(server->url() + signIn + query)).waitForBody().isEmpty());
        QCOMPARE(folder->logLines(), QStringList{"Network !! " + server->url() + signIn + limitLine});
    }

    void cookiesAreNeitherKeptNorSent()
    {
        server->rule({{"path", signIn}, {"setCookie", "session=abc123; Path=/"}});
        server->rule({{"path", information}, {"setCookie", "other=xyz; Path=/"}});
        // Both cookies are set for the path /, so a client that kept them would send the first one
        // with the second request already. The second round repeats both addresses after both
        // cookies were offered.
        for (const QString &path : {signIn, information, signIn, information})
            QVERIFY(!PendingReply::get(requestFor(server->url() + path)).waitForBody().isEmpty());
        const QJsonArray requests = server->requests();
        // Without this count the loop below would also pass on an empty list.
        QCOMPARE(requests.size(), 4);
        for (const QJsonValue &request : requests)
            QVERIFY(!request["headers"].toObject().contains("Cookie"));
    }
};

QTEST_GUILESS_MAIN(TestPendingReply)
#include "test_pendingreply.moc"
