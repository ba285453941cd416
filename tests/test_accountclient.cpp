/*
 * Tests sign-in, registration and password recovery against servers on loopback: a server process
 * that keeps accounts and records requests, and small servers that send prepared replies. A test
 * makes its folder first, then a server, then a Client aimed at that server's port, calls
 * AccountClient and checks the verdict, the text handed back and the lines in LOG.txt. The verdict
 * of check_user is 0 for a sign-in, 1 for a refusal or for nothing to check, and 2 when no reply
 * came.
 */
#include "accountclient.h"
#include "echoreplyserver.h"
#include "fixedreplyserver.h"
#include "localdata.h"
#include "loggedtext.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "serverdata.h"
#include "shownservertext.h"
#include "testfolder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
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
        // Filled in after accounts has been built, so accounts has to read the address through its
        // pointer to serverData when it sends a request, not in its constructor.
        serverData.ip_server = "127.0.0.1";
        serverData.game_port_server = QString::number(port);
    }
    // The order of these members matters: they are built from top to bottom whatever the
    // initializer list says, and each of the later ones takes pointers to those above it.
    // Destruction runs the other way, so no pointer outlives its target.
    ScriptedDesktop desktop;
    LocalData localData;
    ServerData serverData;
    AccountClient accounts;
};

// The path is relative to the current directory, which the tests take to be that of their
// TestFolder. Called after the setup calls, it lets a test compare the whole log of one call line
// by line.
void clearLog()
{
    QFile::remove("LOG.txt");
}

// The ellipsis that ends a server text shortened for the player.
const QString cutMark = QString(QChar(0x2026));

// A refusal carrying the given description.
QByteArray refusal(const QByteArray &description)
{
    // The description goes in without escaping, so a caller has to pass text that is already valid
    // inside an XML element. UserId 0 and the absence of a token make it a refusal.
    return "<r><UserId>0</UserId><Description>" + description + "</Description></r>";
}

} // namespace

class TestAccountClient : public QObject
{
    Q_OBJECT

private slots:
    // Registers the compiled-in resources by hand, which Qt needs when they are linked in from a
    // static library.
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void digestIsSha1OfTheUtf8Password_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        QTest::newRow("ascii") << "test" << "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3";
        // An empty password has a digest like any other, so the empty digest that check_user turns
        // away is not what passwordDigest gives for an empty password.
        QTest::newRow("empty") << "" << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
        // This row pins the encoding: the same word in another encoding has other bytes and so
        // another digest, while the ASCII row would pass in several encodings.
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

        // Drops the lines of the registration, because the comparison below is with the whole log.
        clearLog();
        QCOMPARE(client.accounts.check_user(email, passwordDigest(password), description), 0);
        QCOMPARE(folder.logLines(), (QStringList{"check_user | authorization...",
                                                 "authorization | receiving the information...",
                                                 "authorization | done, data processing"}));

        // check_user gives only a verdict, so authorization is called directly to get at the id
        // and token. The log is not cleared in between, so the searches below cover both sign-ins.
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
        // Seven lines: the three progress lines of a good sign-in, then the reply and the three
        // fields read from it. A good sign-in stops after the first three, so its reply is not
        // logged.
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
        // The password differs from the first one, so the refusal can only be due to the e-mail.
        QVERIFY(!client.accounts.registration(email, passwordDigest("other"), description));
        QCOMPARE(description, QString("Registration Error: Email already exists!"));
        QVERIFY(folder.logLines().last().startsWith("registration | reply = \""));
    }

    void emailReachesTheServerIntact_data()
    {
        QTest::addColumn<QString>("address");
        // Each address has characters that mean something else in a query or form: a bare plus is
        // read as a blank, and a bare hash would end the query.
        QTest::newRow("plus") << "racer+team@example.org";
        // Sent without escaping, this address would reach the server as "a", followed by a second
        // password parameter.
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
        // The recovery answer quotes the address it was given, so this also shows that the plain
        // address is not masked in text meant for the player.
        QCOMPARE(client.accounts.forgotPassword(address).contains(address), true);

        const QJsonArray requests = server.requests();
        QCOMPARE(requests.size(), 3);
        // The server lists requests in the order they came. The first two, registration and
        // sign-in, carry e-mail and digest in the query, and the count of 2 shows that no
        // character of the address split off a further parameter.
        for (int i = 0; i < 2; ++i) {
            const QJsonObject request = requests[i].toObject();
            QCOMPARE(request["query"].toObject()["email"].toString(), address);
            QCOMPARE(request["query"].toObject()["password"].toString(), passwordDigest(password));
            QCOMPARE(request["query"].toObject().size(), 2);
        }
        // Recovery is the odd one out: it sends the address in a form body, which is encoded
        // separately from a query and so has to be checked separately.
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
        // Verdict 1 is also what a refusal by the server gives, so the request count is what
        // proves that nothing was sent.
        QCOMPARE(server.requests().size(), 0);
    }

    void unusualRepliesAreReadAsFarAsTheyGo_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("description");
        // Without a Description element the text is made of the page's title, a line break and its
        // body text. A reply with neither leaves just the break.
        QTest::newRow("not XML") << QByteArray("Service Unavailable") << 1 << "\n";
        QTest::newRow("none of the elements") << QByteArray("<reply><status>ok</status></reply>") << 1 << "\n";
        // A token is not enough for a sign-in: the id has to be other than 0 as well.
        QTest::newRow("token but id 0")
            << QByteArray("<r><UserId>0</UserId><LoginToken>abc</LoginToken></r>") << 1 << "\n";
        QTest::newRow("second description wins")
            << QByteArray("<r><Description>first</Description><Description>second</Description></r>") << 1 << "second";
        QTest::newRow("html error page")
            << QByteArray("<html><head><title>502 Bad Gateway</title></head><body>upstream down</body></html>") << 1
            << "502 Bad Gateway\nupstream down";
        // The elements count wherever they stand in the tree, here at two different depths under
        // an unknown root.
        QTest::newRow("good reply in unusual places")
            << QByteArray("<a><b><UserId>42</UserId></b><LoginToken>tok</LoginToken></a>") << 0 << "";
    }
    void unusualRepliesAreReadAsFarAsTheyGo()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, verdict);
        QFETCH(QString, description);
        TestFolder folder;
        // Every row is answered with status 500, including the one that signs in, so the verdict
        // has to come from the body and not from the HTTP status.
        FixedReplyServer server(body, 500);
        Client client(server.serverPortNumber());
        QString result;
        QCOMPARE(client.accounts.check_user(email, passwordDigest(password), result), verdict);
        QCOMPARE(result, description);
        // Only the row with a token but id 0 gets here. Its reply is logged because the sign-in
        // failed, so the token in it must be masked.
        if (verdict == 1 && body.contains("abc")) {
            QVERIFY(!folder.read("LOG.txt").contains("abc"));
            QVERIFY(folder.logLines().contains("check_user | LoginToken = \"[secret]\""));
        }
    }

    // Whatever the server sends back, LOG.txt holds no secret of the request or of a reply, and
    // each event is one line of bounded length. "@port@" in the expected texts is the server's port.
    void hostileRepliesLeaveNoSecretInTheLog_data()
    {
        // bodies are the replies to successive calls. Each one but the last has to be a good
        // sign-in, and the last has to give verdict 1; the expected texts belong to that last
        // call.
        QTest::addColumn<QList<QByteArray>>("bodies");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("replyLine");
        QTest::addColumn<QString>("tokenLogged");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("description");

        const QString service = "/quillan-race-core/Engine.svc/User/authenticateUser";
        const auto replyLine = [](const QString &body) { return "authorization | reply = \"" + body + "\""; };
        // The server fills in the marks between @ signs from the request it received. Here that is
        // path and query with the ampersand written as &amp;amp;, and only the two values may be
        // masked, in the log and in the player's text alike.
        QTest::newRow("404 page echoing the request")
            << QList<QByteArray>{"<html><head><title>404 Not Found</title></head>"
                                 "<body>No resource at @target-escaped@</body></html>"}
            << 404
            << replyLine("<html><head><title>404 Not Found</title></head><body>No resource at " + service
                         + "?email=[secret]&amp;password=[secret]</body></html>")
            << "" << "" << "404 Not Found\nNo resource at " + service + "?email=[secret]&password=[secret]";
        // An address quoted whole, with its host, is replaced by a single mark instead of value by
        // value.
        QTest::newRow("error page quoting the whole address")
            << QList<QByteArray>{"<html><body>Cannot serve @address@ today</body></html>"} << 400
            << replyLine("<html><body>Cannot serve [secret] today</body></html>") << "" << "" << "\n";
        QTest::newRow("text quoting the decoded address")
            << QList<QByteArray>{"Service Unavailable: @decoded@"} << 503 << replyLine("Service Unavailable: [secret]")
            << "" << "" << "\n";
        // With no closing tag, everything after the opening tag has to be masked. The id came
        // before the cut and is still read as 7, but without a token the verdict stays 1.
        QTest::newRow("reply cut inside the token")
            << QList<QByteArray>{"<LoginStatusVO><UserId>7</UserId><LoginToken>7c4a8d09ca3762af"} << 200
            << replyLine("<LoginStatusVO><UserId>7</UserId><LoginToken>[secret]") << "" << "7" << "\n";
        // A prefix, an attribute and a child element must not hide the token: the mask covers all
        // that stands between the opening and closing tags, both halves and the child.
        QTest::newRow("token element with a child")
            << QList<QByteArray>{"<r xmlns:a=\"urn:a\"><a:LoginToken x=\"1\">7c4a8d09<b/>ca3762af</a:LoginToken></r>"}
            << 200 << replyLine("<r xmlns:a=\"urn:a\"><a:LoginToken x=\"1\">[secret]</a:LoginToken></r>") << "[secret]"
            << "" << "\n";
        // Masking the element is not enough here. Its value has to be looked for in the rest of
        // the reply too, and in the description that goes to the player.
        QTest::newRow("description quoting the token")
            << QList<QByteArray>{"<r><UserId>0</UserId><LoginToken>9f86d081884c7d65</LoginToken>"
                                 "<Description>Token 9f86d081884c7d65 is not valid here</Description></r>"}
            << 200
            << replyLine("<r><UserId>0</UserId><LoginToken>[secret]</LoginToken><Description>Token [secret] is not "
                         "valid here</Description></r>")
            << "[secret]" << "0" << "Token [secret] is not valid here";
        // The last reply has no token element, so the client can only mask this value if it
        // remembers the token from the sign-in before it.
        QTest::newRow("token of an earlier sign-in quoted later")
            << QList<QByteArray>{"<r><UserId>7</UserId><LoginToken>5f4dcc3b5aa765d61d83</LoginToken></r>",
                                 refusal("Session 5f4dcc3b5aa765d61d83 has ended")}
            << 200 << replyLine("<r><UserId>0</UserId><Description>Session [secret] has ended</Description></r>")
            << "" << "0" << "Session [secret] has ended";
        // Line breaks and the escape character are written out as visible text, so the forged part
        // stays inside the one reply line instead of starting a line of its own.
        QTest::newRow("line breaks and escapes forging lines")
            << QList<QByteArray>{"Service Unavailable\r\nInit ## Version: forged\x1b[2K"} << 503
            << replyLine("Service Unavailable\\r\\nInit ## Version: forged\\x1b[2K") << "" << "" << "\n";
        // The player's text keeps its real line break; only the log has it as a backslash and an
        // n.
        QTest::newRow("description of two lines")
            << QList<QByteArray>{refusal("first\ncheck_user | UserId = \"1\"")} << 200
            << replyLine("<r><UserId>0</UserId><Description>first\\ncheck_user | UserId = \"1\"</Description></r>")
            << "" << "0" << "first\ncheck_user | UserId = \"1\"";
        // Just under the size limit of a service reply: longer ones fail as no reply at all.
        const QByteArray huge(900000, 'x');
        const QString hugeLineStart = "authorization | reply = \"<r><UserId>0</UserId><Description>";
        // How many of the x fit in the log line after its start. The start is 59 characters and
        // the closing tags with the quote are 19, so the number reported as cut is 900078 less
        // longestLoggedText.
        const int hugeKept = longestLoggedText - hugeLineStart.size();
        QTest::newRow("huge refusal text")
            << QList<QByteArray>{refusal(huge)} << 200
            << hugeLineStart + QString(hugeKept, 'x')
                   + QString(" [cut: %1 more characters]")
                         .arg(huge.size() - hugeKept + QString("</Description></r>\"").size())
            << "" << "0" << QString(longestShownServerText, 'x') + cutMark;
        // The escaped text is 500 times 6 characters, so the log line of 3078 has to fit within
        // longestLoggedText to be expected whole. For the player it is cut by lines: the last line
        // allowed loses its break and gets the mark.
        QTest::newRow("description of many lines")
            << QList<QByteArray>{refusal(QByteArray("line\n").repeated(500))} << 200
            << replyLine("<r><UserId>0</UserId><Description>" + QString("line\\n").repeated(500) + "</Description></r>")
            << "" << "0" << QString("line\n").repeated(mostShownServerLines - 1) + "line" + cutMark;
    }
    void hostileRepliesLeaveNoSecretInTheLog()
    {
        QFETCH(QList<QByteArray>, bodies);
        QFETCH(int, status);
        QFETCH(QString, replyLine);
        QFETCH(QString, tokenLogged);
        QFETCH(QString, userId);
        QFETCH(QString, description);
        TestFolder folder;
        EchoReplyServer server(bodies, status);
        Client client(server.serverPortNumber());
        const QString port = QString::number(server.serverPortNumber());
        QString result;
        // Plays the earlier sign-ins of the row. With a single body the loop does nothing and the
        // call below is the first.
        for (int call = 1; call < bodies.size(); ++call)
            QCOMPARE(client.accounts.check_user(email, passwordDigest(password), result), 0);
        clearLog();
        QCOMPARE(client.accounts.check_user(email, passwordDigest(password), result), 1);
        QCOMPARE(result, QString(description).replace("@port@", port));

        const QString loggedDescription = QString(result).replace('\n', "\\n");
        // An error status is logged with the address, without its query, as it ends.
        const QStringList statusLine = status < 400 ? QStringList()
                                                    : QStringList{"Network !! http://127.0.0.1:" + port
                                                                  + "/quillan-race-core/Engine.svc/User/authenticateUser answered "
                                                                  + QString::number(status) + " Echo."};
        QCOMPARE(folder.logLines(), (QStringList{"check_user | authorization...", "authorization | receiving the information..."}
                                        + statusLine
                                        + QStringList{"authorization | done, data processing",
                                                 replyLine,
                                                 "check_user | LoginToken = \"" + tokenLogged + "\"",
                                                 "check_user | UserId = \"" + userId + "\"",
                                                 "check_user | Description = \"" + loggedDescription + "\""}));
        QByteArray log = folder.read("LOG.txt");
        // Two lines, the reply and the description, may be as long as the limit allows; the 700
        // are for all the short ones together.
        QVERIFY(log.size() < 7 * 100 + 2 * longestLoggedText);
        // The status line names the service's address, without its query, on purpose.
        for (const QString &line : statusLine)
            log.replace(line.toUtf8(), "");
        // The e-mail is looked for as it stands in the query, with %40. One token is looked for in
        // two halves, because a child element splits it in one of the rows and the whole would not
        // be found even if both halves leaked.
        for (const QByteArray &secret : {passwordDigest(password).toLatin1(), QByteArray("racer%40example.org"),
                                          QByteArray("127.0.0.1"), QByteArray("7c4a8d09"), QByteArray("ca3762af"),
                                          QByteArray("9f86d081884c7d65"), QByteArray("5f4dcc3b5aa765d61d83")})
            QVERIFY2(!log.contains(secret), secret.constData());
    }

    void cutSignInFromTheServerLeavesNoTokenInTheLog()
    {
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        Client client(server.port());
        QString description;
        QVERIFY(client.accounts.registration(email, passwordDigest(password), description));
        // The start of the reply up to the token, byte for byte, with the id of the first account
        // on a fresh server. Cutting 12 bytes later ends the reply inside the token, which has 32
        // characters.
        const QByteArray tokenStart = "<LoginStatusVO><UserId>1</UserId><LoginToken>";
        server.rule({{"path", "/quillan-race-core/Engine.svc/User/authenticateUser"},
                     {"cutAfter", tokenStart.size() + 12}});
        clearLog();
        QVERIFY(client.accounts.check_user(email, passwordDigest(password), description) != 0);
        const QString log = QString::fromUtf8(folder.read("LOG.txt"));
        QVERIFY(!log.isEmpty());
        // The test does not know the token the server made up, so it looks for an opening tag
        // followed by anything other than the mark.
        QVERIFY2(!QRegularExpression("<LoginToken>(?!\\[secret\\])").match(log).hasMatch(), qPrintable(log));
        QVERIFY(!log.contains(passwordDigest(password)));
    }

    void serverTextsShownToThePlayerAreBounded_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ordinary text") << QByteArray("A password recovery link has been sent.")
                                       << "A password recovery link has been sent.";
        QTest::newRow("longest text shown whole") << QByteArray(longestShownServerText, 'r')
                                                  << QString(longestShownServerText, 'r');
        QTest::newRow("huge text") << QByteArray(900000, 'r') << QString(longestShownServerText, 'r') + cutMark;
        // 300 lines are far shorter in characters than the huge text, so this row is about the
        // limit on lines.
        QTest::newRow("many lines") << QByteArray("a\n").repeated(300)
                                    << QString("a\n").repeated(mostShownServerLines - 1) + "a" + cutMark;
        // The last character takes two UTF-16 units, which makes the text one unit too long. A cut
        // exactly at the limit would leave half of it, so the whole character goes and the text
        // ends one unit short of the limit.
        QTest::newRow("character outside the basic plane not split")
            << QByteArray(longestShownServerText - 1, 'r') + "\xf0\x9f\x98\x80"
            << QString(longestShownServerText - 1, 'r') + cutMark;
        // Only the encoded form is masked; the plain address may be shown.
        QTest::newRow("the query form of the e-mail echoed")
            << QByteArray("Unknown form email=racer%40example.org") << "Unknown form email=[secret]";
    }
    void serverTextsShownToThePlayerAreBounded()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        TestFolder folder;
        EchoReplyServer server({reply});
        Client client(server.serverPortNumber());
        QCOMPARE(client.accounts.forgotPassword(email), shown);

        // The same text comes a second way, as the Description of a refused registration, and the
        // same limits have to hold. It needs a second server because the first sends the bare
        // text.
        EchoReplyServer refusing({refusal(reply)});
        Client registering(refusing.serverPortNumber());
        QString description;
        QVERIFY(!registering.accounts.registration(email, passwordDigest(password), description));
        QCOMPARE(description, shown);
        // The 40 leave room for the note on what was cut, which takes 30 characters when the count
        // has six digits.
        for (const QString &line : folder.logLines())
            QVERIFY(line.size() <= longestLoggedText + 40);
    }

    void noReplyMeansTheServerIsAway()
    {
        TestFolder folder;
        // Listening and closing again yields a port that was free a moment ago, so a connection to
        // it is refused at once instead of running into a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        Client client(port);
        clearLog();
        // A text that no reply could produce shows that check_user leaves the description alone
        // when there is no reply. Registration differs: below it empties the same string.
        QString description = "unchanged";
        QCOMPARE(client.accounts.check_user(email, passwordDigest(password), description), 2);
        QCOMPARE(description, QString("unchanged"));
        QCOMPARE(folder.logLines(), (QStringList{"check_user | authorization...",
                                                 "authorization | receiving the information...",
                                                 "Network !! http://127.0.0.1:" + QString::number(port)
                                                     + "/quillan-race-core/Engine.svc/User/authenticateUser failed: "
                                                       "Connection refused (ConnectionRefusedError).",
                                                 "authorization | reply = null", "check_user | failed"}));
        QVERIFY(!client.accounts.registration(email, passwordDigest(password), description));
        QCOMPARE(description, QString());
        QCOMPARE(client.accounts.forgotPassword(email), QString());
    }

    void emptyBodyCountsAsNoReply()
    {
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        // The request arrives and is answered, yet the verdict is that of a server that is away: a
        // reply without a body holds nothing to read a refusal from.
        server.rule({{"path", "/quillan-race-core/Engine.svc/User/authenticateUser"}, {"empty", true}});
        Client client(server.port());
        QString description;
        QCOMPARE(client.accounts.check_user(email, passwordDigest(password), description), 2);
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestAccountClient)
#include "test_accountclient.moc"
