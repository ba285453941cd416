// The real launcher against hostile and broken servers: one row per server behaviour. For
// each, the launcher stays alive and repaints, its peak resident memory stays under
// peakMemoryBoundKiB, the player is told (a message box, LOG.txt), LOG.txt has one line per
// event and no secret, and no request carries a cookie.
#include "accountclient.h"
#include "launchersettings.h"
#include "manifesttool.h"
#include "memorybound.h"
#include "refserverprocess.h"
#include "testfolder.h"
#include "transferlimits.h"
#include "x11repaint.h"
#include "x11windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace {

const QString account = QStringLiteral("racer@example.org");
const QString password = QStringLiteral("racer password");
const QString engine = QStringLiteral("/quillan-race-core/Engine.svc");
// The title of the launcher's message boxes; its main window adds the release and the mode.
const QByteArray boxTitle = "Tavrix 2.4.1";

// The launcher with its window and a message box takes about 105 MiB here. The largest
// body any row lets in is the banner's 16 MiB (plus Qt's 8 MiB read buffer), so a launcher
// that keeps to its limits stays far below this; one that does not grows by hundreds of MiB
// or GiB within seconds.
constexpr qint64 peakMemoryBoundKiB = residentMemoryBound(200 * 1024);
// The stall rows wait for the launcher's own time-out; the others end within seconds.
constexpr int verdictTimeoutMs = TransferLimits::stallTimeoutMs + 20000;
// After the verdict, time for a repeated line, a second box or a late crash to show.
constexpr int settleMs = 1500;

QString signedInReplyStart()
{
    return QStringLiteral("<LoginStatusVO><UserId>1</UserId><LoginToken>");
}

// A grey PNG of the given size, all black: tiny on disk whatever its pixel size.
QByteArray blackPng(quint32 width, quint32 height)
{
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        const QByteArray typed = type + data;
        out += typed;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))),
                              crc.data());
        return out + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 0; // greyscale
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const QByteArray row(int(width) + 1, '\0'); // filter byte and the samples
    QByteArray compressed;
    char buffer[65536];
    for (quint32 y = 0; y < height; ++y) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            compressed.append(buffer, int(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) + chunk("IEND", {});
}

bool showsMessageBox(qint64 pid)
{
    for (uint32_t window : X11Windows::ofProcess(pid)) {
        if (X11Windows::property(window, "WM_NAME") == boxTitle)
            return true;
    }
    return false;
}

// The main window: the one whose title names the release.
uint32_t mainWindowOf(qint64 pid)
{
    for (uint32_t window : X11Windows::ofProcess(pid)) {
        if (X11Windows::property(window, "WM_NAME").startsWith(boxTitle + ' '))
            return window;
    }
    return 0;
}

// Another test's window may be raised over it between the steps of a probe: a live window
// repaints in one of three tries, a frozen one in none.
bool repaints(qint64 pid)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (X11Repaint::repaints(mainWindowOf(pid), 2000))
            return true;
    }
    return false;
}

// What the player must see: a message box, none, or either (the row checks something else).
enum class Box { Shown, None, Either };

} // namespace

Q_DECLARE_METATYPE(Box)

class TestHostileServers : public QObject
{
    Q_OBJECT

    std::unique_ptr<X11ServerHold> serverHold;
    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<RefServerProcess> server;
    QProcess launcher;

    QString placed(QString text) const
    {
        return text.replace("@url@", server->url())
            .replace("@engine@", server->url() + engine)
            .replace("@folder@", folder->path())
            .replace("@digest@", passwordDigest(password));
    }

    // The served game and a local copy that lacks GLOBAL/data.bin, which the file check must
    // fetch; a file of the same bytes lies outside, readable by its owner only.
    void prepareGame()
    {
        const QString served = folder->filePath("server/files/game");
        // A program of this system as far as its header tells: the launcher gets to the file check.
        QVERIFY(writeFile(served + "/nfsw.exe", "#!/bin/sh\n# the game program\n"));
        QVERIFY(writeFile(served + "/GLOBAL/data.bin", "private bytes of the player"));
        QCOMPARE(buildManifest(served, folder->filePath("server/files/manifest.bin")), QString());
        QVERIFY(writeFile(folder->filePath("game/nfsw.exe"), "#!/bin/sh\n# the game program\n"));
        QVERIFY(QDir().mkpath(folder->filePath("game/GLOBAL")));
        QVERIFY(writeFile(folder->filePath("secret/GLOBAL/data.bin"), "private bytes of the player"));
        QVERIFY(QFile::copy(folder->filePath("server/files/manifest.bin"), folder->filePath("secret/manifest.bin")));
        for (const char *name : {"secret/GLOBAL/data.bin", "secret/manifest.bin"})
            QVERIFY(QFile::setPermissions(folder->filePath(QLatin1String(name)), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    // The settings a returning player has: the account remembered, the rules agreed to.
    void rememberAccount(bool withGame)
    {
        settingsMap.clear();
        readSettingsLauncher();
        updateSettingsLauncher("language", "en");
        updateSettingsLauncher("login", account);
        updateSettingsLauncher("pass", passwordDigest(password));
        if (withGame) {
            updateSettingsLauncher("agree_rules", "1");
            updateSettingsLauncher("reinstall_base_game", "0");
            updateSettingsLauncher("path_to_game", folder->filePath("game/nfsw.exe"));
        }
    }

    void startLauncher(bool fastJoin)
    {
        QProcessEnvironment environment = programEnvironment();
        environment.insert("XDG_CONFIG_HOME", folder->filePath(".config"));
        environment.insert("XDG_DATA_HOME", folder->filePath(".local/share"));
        environment.insert("XDG_CACHE_HOME", folder->filePath(".cache"));
        launcher.setProcessEnvironment(environment);
        launcher.setWorkingDirectory(folder->path());
        launcher.setStandardOutputFile(QProcess::nullDevice());
        launcher.setStandardErrorFile(folder->filePath("launcher-output.txt"));
        launcher.start(placeProgram(TAVRIX_BINARY, folder->path()), {fastJoin ? "-dj" : "-d", server->url()});
        QVERIFY(launcher.waitForStarted());
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        serverHold = std::make_unique<X11ServerHold>();
    }

    void init()
    {
        folder.reset(new TestFolder);
        server.reset(new RefServerProcess(folder->filePath("server"), {"--account", account + ":" + password}));
        QVERIFY(server->isRunning());
    }

    void cleanup()
    {
        if (launcher.state() != QProcess::NotRunning) {
            launcher.kill();
            launcher.waitForFinished();
        }
        // Lets go of silent requests before the server ends.
        if (server && server->isRunning())
            server->reset();
        server.reset();
        folder.reset();
    }

    void launcherWithstands_data()
    {
        QTest::addColumn<QJsonArray>("rules");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("plays");
        QTest::addColumn<QString>("masterExtra");
        QTest::addColumn<QByteArray>("banner");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<Box>("box");
        QTest::addColumn<QStringList>("forbidden");

        const QString masterLimit = "Network !! @url@/tavrix/server_ip.xml sent more than 1 MiB, the limit for server_ip.xml: "
                                    "the reply was dropped.";
        const QString masterFailed = "Init !! Master-service connection failed";
        const auto serviceLimit = [](const QString &path) {
            return "Network !! @engine@" + path
                   + " sent more than 1 MiB, the limit for a game web service reply: the reply was dropped.";
        };
        const QStringList noSignIn = {"authorization | reply = null", "set_start_window | check_user return 2"};
        const QStringList signedIn = {"Info ## Server stats has been updated.", "set_start_window | done"};
        const QByteArray banner = blackPng(4, 4);
        const QString signIn = "/User/authenticateUser";
        const QString information = "/GetServerInformation";
        const double eightGiB = 8.0 * (1LL << 30);
        const QJsonObject masterPath{{"path", "/tavrix/server_ip.xml"}};
        const QJsonObject signInPath{{"path", engine + signIn}};
        const QJsonObject informationPath{{"path", engine + information}};
        const auto with = [](QJsonObject rule, const QJsonObject &more) {
            for (auto it = more.begin(); it != more.end(); ++it)
                rule.insert(it.key(), it.value());
            return QJsonArray{rule};
        };

        QTest::newRow("endless server_ip.xml")
            << with(masterPath, {{"endless", true}}) << false << false << QString() << banner
            << QStringList{masterLimit, masterFailed} << Box::Shown << QStringList();
        QTest::newRow("gzip bomb server_ip.xml")
            << with(masterPath, {{"gzipBomb", eightGiB}}) << false << false << QString() << banner
            << QStringList{masterLimit, masterFailed} << Box::Shown << QStringList();
        QTest::newRow("dripping server_ip.xml")
            << with(masterPath, {{"dripMs", 500}}) << false << false << QString() << banner
            << QStringList{"Network !! @url@/tavrix/server_ip.xml sent less than 1 KiB in 30 s: the request was given up.",
                           masterFailed}
            << Box::Shown << QStringList();
        QTest::newRow("endless authenticateUser")
            << with(signInPath, {{"endless", true}}) << true << false << QString() << banner
            << QStringList{serviceLimit(signIn)} + noSignIn << Box::Shown << QStringList();
        QTest::newRow("gzip bomb authenticateUser")
            << with(signInPath, {{"gzipBomb", eightGiB}}) << true << false << QString() << banner
            << QStringList{serviceLimit(signIn)} + noSignIn << Box::Shown << QStringList();
        QTest::newRow("authenticateUser accepted and never answered")
            << with(signInPath, {{"silent", true}}) << true << false << QString() << banner
            << QStringList{"Network !! @engine@/User/authenticateUser sent less than 1 KiB in 30 s: the request was given up."}
                   + noSignIn
            << Box::Shown << QStringList();
        QTest::newRow("endless GetServerInformation")
            << with(informationPath, {{"endless", true}}) << true << false << QString() << banner
            << QStringList{serviceLimit(information)} + signedIn << Box::None << QStringList();
        QTest::newRow("gzip bomb GetServerInformation")
            << with(informationPath, {{"gzipBomb", eightGiB}}) << true << false << QString() << banner
            << QStringList{serviceLimit(information)} + signedIn << Box::None << QStringList();
        QTest::newRow("endless news banner")
            << with({{"path", "/tavrix/imageNews.png"}}, {{"endless", true}}) << true << false << QString() << banner
            << QStringList{"Network !! @url@/tavrix/imageNews.png sent more than 16 MiB, the limit for imageNews.png: "
                           "the reply was dropped.",
                           "onChangeNewsImage"}
            << Box::None << QStringList();
        QTest::newRow("cookies from the content server and the web service")
            << QJsonArray{QJsonObject{{"path", "/tavrix/server_ip.xml"}, {"setCookie", "content=abc123; Path=/"}},
                          QJsonObject{{"path", engine + signIn}, {"setCookie", "service=def456; Path=/"}}}
            << true << false << QString() << banner << signedIn + QStringList{"onChangeNewsImage"} << Box::None
            << QStringList();
        QTest::newRow("file:// game file address")
            << QJsonArray() << true << true
            << "<filechecker_url>@url@/files/manifest.bin</filechecker_url>"
               "<filechecker_default_path>file://@folder@/secret/</filechecker_default_path>"
            << banner
            << QStringList{"Network !! Only http and https addresses are downloaded, refused: file://@folder@/secret/GLOBAL/data.bin"}
            << Box::Shown << QStringList();
        QTest::newRow("file:// manifest address")
            << QJsonArray() << true << true
            << "<filechecker_url>file://@folder@/secret/manifest.bin</filechecker_url>"
               "<filechecker_default_path>@url@/files/game/</filechecker_default_path>"
            << banner
            << QStringList{"Network !! Only http and https addresses are downloaded, refused: file://@folder@/secret/manifest.bin"}
            << Box::Shown << QStringList();

        // The file host at fault: told as the server's fault, with its address and status,
        // and the game is not started.
        const QJsonObject manifestPath{{"path", "/files/manifest.bin"}};
        const QJsonObject gameFilePath{{"path", "/files/game/GLOBAL/data.bin"}};
        const QString fileHost = "<filechecker_url>@url@/files/manifest.bin</filechecker_url>"
                                 "<filechecker_default_path>@url@/files/game/</filechecker_default_path>";
        const QString notFetched = "FileChecker !! The manifest could not be fetched, no file was checked";
        const QString notReceived
            = "FileChecker !! '@folder@/game/GLOBAL/data.bin' was not received: the file host answered with an error or not at all";
        QTest::newRow("manifest missing (404)")
            << with(manifestPath, {{"status", 404}}) << true << true << fileHost << banner
            << QStringList{"Network !! @url@/files/manifest.bin answered 404 Not Found.", notFetched} << Box::Shown
            << QStringList();
        QTest::newRow("manifest an HTML maintenance page")
            << with(manifestPath, {{"html", true}, {"status", 200}}) << true << true << fileHost << banner
            << QStringList{"FileChecker !! The manifest was refused: its header is not that of this game's file list "
                           "(magic, signature or version), no file was checked"}
            << Box::Shown << QStringList();
        QTest::newRow("manifest cut by a proxy")
            << with(manifestPath, {{"cutAfter", 100}}) << true << true << fileHost << banner
            << QStringList{"Network !! @url@/files/manifest.bin failed: Connection closed (RemoteHostClosedError).", notFetched}
            << Box::Shown << QStringList();
        QTest::newRow("game file host answers 503")
            << with(gameFilePath, {{"status", 503}}) << true << true << fileHost << banner
            << QStringList{"Network !! @url@/files/game/GLOBAL/data.bin answered 503 Service Unavailable.", notReceived}
            << Box::Shown << QStringList();
        QTest::newRow("gzip bomb game file")
            << with(gameFilePath, {{"gzipBomb", eightGiB}}) << true << true << fileHost << banner
            << QStringList{"Network !! @url@/files/game/GLOBAL/data.bin sent the file compressed (Content-Encoding: gzip) "
                           "although it was asked for as stored: the reply was dropped.",
                           notReceived}
            << Box::Shown << QStringList();

        // Rows whose outcome other parts of the launcher decide: the log's masking and
        // escaping, the banner's pixel size check.
        QTest::newRow("digest echoed in a 404 page (log masking)")
            << with(signInPath, {{"echo", true}}) << true << false << QString() << banner
            << QStringList{"Network !! @engine@/User/authenticateUser answered 404 Not Found.",
                           "set_start_window | check_user return 1"}
            << Box::Shown << QStringList{"@digest@"};
        QTest::newRow("token cut mid-element (log masking)")
            << with(signInPath, {{"cutAfter", signedInReplyStart().size() + 16}}) << true << false << QString() << banner
            << QStringList{"Network !! @engine@/User/authenticateUser failed: Connection closed (RemoteHostClosedError)."}
            << Box::Either << QStringList{"<LoginToken>[0-9a-f]{4}", "@digest@"};
        QTest::newRow("CR and LF in a description (log escaping)")
            << with(signInPath, {{"body", "<LoginStatusVO><UserId>0</UserId><LoginToken></LoginToken><Description>Wrong"
                                          "\r\nInit ## forged line\r\n</Description></LoginStatusVO>"}})
            << true << false << QString() << banner << QStringList{"set_start_window | check_user return 1"} << Box::Shown
            << QStringList{"^Init ## forged line"};
        QTest::newRow("banner of 16000 by 16000 pixels (banner size check)")
            << QJsonArray() << true << false << QString() << blackPng(16000, 16000)
            << signedIn + QStringList{"onChangeNewsImage"} << Box::Either
            << QStringList();
    }

    void launcherWithstands()
    {
        QFETCH(QJsonArray, rules);
        QFETCH(bool, signedIn);
        QFETCH(bool, plays);
        QFETCH(QString, masterExtra);
        QFETCH(QByteArray, banner);
        QFETCH(QStringList, expected);
        QFETCH(Box, box);
        QFETCH(QStringList, forbidden);

        QVERIFY(writeFile(folder->filePath("server/content/server_ip.xml"),
                          placed("<servers><ip_server>127.0.0.1</ip_server><game_port_server>"
                                 + QString::number(server->port()) + "</game_port_server>" + masterExtra + "</servers>")
                              .toUtf8()));
        QVERIFY(writeFile(folder->filePath("server/content/imageNews.png"), banner));
        if (plays)
            prepareGame();
        if (signedIn)
            rememberAccount(plays);
        folder->write("Updater", "");
        for (const QJsonValue &rule : rules)
            server->rule(rule.toObject());
        for (QString &line : expected)
            line = placed(line);

        QElapsedTimer timer;
        timer.start();
        startLauncher(plays);
        const qint64 pid = launcher.processId();
        QVERIFY(X11Windows::waitForWindow(pid, 15000));
        qint64 boxAfterMs = -1;
        qint64 linesAfterMs = -1;
        bool liveDuringTheWait = true;
        qint64 nextProbe = 5000;
        while (timer.elapsed() < verdictTimeoutMs && launcher.state() == QProcess::Running) {
            if (boxAfterMs < 0 && showsMessageBox(pid))
                boxAfterMs = timer.elapsed();
            const QStringList lines = folder->logLines();
            if (linesAfterMs < 0 && std::all_of(expected.cbegin(), expected.cend(), [&](const QString &line) { return lines.contains(line); }))
                linesAfterMs = timer.elapsed();
            if (linesAfterMs >= 0 && (box != Box::Shown || boxAfterMs >= 0))
                break;
            // A long wait must leave the window live: it repaints throughout.
            if (timer.elapsed() >= nextProbe) {
                liveDuringTheWait = liveDuringTheWait && repaints(pid);
                nextProbe += 10000;
            }
            QTest::qWait(50);
        }
        const qint64 verdictMs = timer.elapsed();
        QTest::qWait(settleMs);

        const QStringList lines = folder->logLines();
        const qint64 peakKiB = peakResidentKiB(pid);
        qInfo().noquote() << QStringLiteral("%1: peak %2 MiB, log lines after %3 ms, message box after %4 ms; LOG.txt:\n  %5")
                                 .arg(QTest::currentDataTag())
                                 .arg(peakKiB / 1024.0, 0, 'f', 1)
                                 .arg(linesAfterMs)
                                 .arg(boxAfterMs)
                                 .arg(lines.join("\n  "));

        QVERIFY2(launcher.state() == QProcess::Running, qPrintable(QString::fromLocal8Bit(folder->read("launcher-output.txt").right(2000))));
        QVERIFY2(peakKiB > 0 && peakKiB < peakMemoryBoundKiB, qPrintable(QString::number(peakKiB) + " KiB"));
        QVERIFY2(liveDuringTheWait, "the window did not repaint during the wait");
        QVERIFY2(repaints(pid), "the window did not repaint after the failure");
        QVERIFY2(linesAfterMs >= 0, qPrintable(QString::number(verdictMs) + " ms without all expected lines"));
        for (const QString &line : expected)
            QVERIFY2(lines.count(line) == 1, qPrintable(line));
        // One event, one line: no other network failure was reported, none twice.
        const auto networkLines = [](const QStringList &all) {
            return std::count_if(all.cbegin(), all.cend(), [](const QString &line) { return line.startsWith("Network !! "); });
        };
        QCOMPARE(networkLines(lines), networkLines(expected));
        for (const QString &pattern : forbidden) {
            const QRegularExpression unwanted(placed(pattern));
            for (const QString &line : lines)
                QVERIFY2(!unwanted.match(line).hasMatch(), qPrintable(line.left(300)));
        }
        if (box == Box::Shown)
            QVERIFY2(boxAfterMs >= 0, "no message box");
        if (box == Box::None)
            QVERIFY2(!showsMessageBox(pid), "an unexpected message box");
        for (const QJsonValue &request : server->requests())
            QVERIFY2(!request["headers"].toObject().contains("Cookie"), qPrintable(request["path"].toString()));
        if (plays)
            QVERIFY(!QFile::exists(folder->filePath("game/GLOBAL/data.bin")));
    }
};

QTEST_GUILESS_MAIN(TestHostileServers)
#include "test_hostile_servers.moc"
