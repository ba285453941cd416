// The Windows programs as a player on Windows gets them, run by Wine and driven through the X
// server: the sign-in typed into the launcher, PLAY, the file check repairing a damaged file,
// the Win32 substitute game started and retitled, its end, quit; then the updater replacing
// the whole launcher folder, itself included, and starting the new launcher.
#include "httpclient.h"
#include "launcheruserfiles.h"
#include "manifesttool.h"
#include "testfolder.h"
#include "updatesigning.h"
#include "winesession.h"
#include "x11windows.h"
#include "zipwriter.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <utility>

namespace {

const QString account = QStringLiteral("demo@tavrix.local");
const QString password = QStringLiteral("demo");
const QString gameTitle = QStringLiteral("Need for Speed World");
const QString updateRoute = QStringLiteral("/files/launcher/");
const QString archiveRoute = updateRoute + "windows-x86_64/launcherUpdate.zip";
// Bytes appended to every file of the new launcher build: a PE file with bytes after its
// sections still loads, so the new build runs and each of its files differs from the old.
const QByteArray newBuildTrailer = "\r\n-- the next launcher build --\r\n";

// Where the form puts its controls, from the top left corner of the launcher's window.
const QPoint emailField(815, 217);
const QPoint passwordField(815, 266);
const QPoint playButton(172, 538);

// The first program of a fresh prefix waits for Wine to set up its fonts and services.
constexpr int firstWindowMs = 90000;
constexpr int logLineMs = 30000;
constexpr int gameStartMs = 60000;
// The supervisor retitles the game at its second tick, 20 s after the start.
constexpr int retitleMs = 40000;
constexpr int gameRunMs = 24000;
constexpr int updateMs = 90000;

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString readText(const QString &path)
{
    return QString::fromUtf8(readBytes(path));
}

// The log's lines without their line ends, whichever they are.
QStringList logLines(const QString &log)
{
    QStringList lines = readText(log).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

bool waitForLogLine(const QString &log, const QString &line, int timeoutMs = logLineMs)
{
    return QTest::qWaitFor([&] { return logLines(log).contains(line); }, timeoutMs);
}

bool copyFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Every file of the folder that players download, as relative paths.
QStringList playerFiles(const QString &dist)
{
    QStringList files;
    QDirIterator it(dist, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dist).relativeFilePath(it.next()));
    return files;
}

// Input as the player gives it: the pointer and the keyboard of the X server.
bool clickAt(const QPoint &point)
{
    const bool clicked = QProcess::execute(QStringLiteral("xdotool"),
                                           {QStringLiteral("mousemove"), QString::number(point.x()),
                                            QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")})
                         == 0;
    QTest::qWait(300);
    return clicked;
}

bool typeText(const QString &text)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("40"), text})
           == 0;
}

bool pressKey(const QString &key)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}) == 0;
}

bool isRunning(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/") + QString::number(pid));
}

QString settingsXml(const QString &gamePath)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<SETTINGS>\n"
                          "    <agree_rules>1</agree_rules>\n"
                          "    <auto_check_update>1</auto_check_update>\n"
                          "    <language>en</language>\n"
                          "    <login></login>\n"
                          "    <pass></pass>\n"
                          "    <path_to_game>%1</path_to_game>\n"
                          "    <reinstall_base_game>0</reinstall_base_game>\n"
                          "    <skiped_FE_ATTRIB></skiped_FE_ATTRIB>\n"
                          "</SETTINGS>\n")
        .arg(gamePath);
}

} // namespace

// A check whose failure message holds the logs and outputs of every program so far.
#define VERIFY_WITH_LOGS(condition, what) QVERIFY2(condition, qPrintable(report(what)))

class TestWineDemoPath : public QObject
{
    Q_OBJECT

    TestFolder root;
    WineSession wine;
    // The Windows build's programs (for the substitute game) and the folder players download.
    QString bin;
    QString dist;
    QString serverData = root.filePath("server");
    QString serverUrl;
    QString player = root.filePath("player/launcher");
    // The launcher's main window, once windowOrigin() has found it.
    uint32_t mainWindow = 0;
    QString playerLog = player + "/LOG.txt";
    QString updated = root.filePath("update/launcher");
    QString updatedLog = updated + "/LOG.txt";
    QString argumentsFile = root.filePath("game-arguments.txt");
    QString titleFile = root.filePath("game-title.txt");
    QString launcherOutput = root.filePath("launcher-output.txt");
    QString updaterOutput = root.filePath("updater-output.txt");
    QString serverOutput = root.filePath("server-output.txt");
    QProcess server;
    QStringList timings;

    // Everything that tells why a step failed: the logs and outputs of all programs so far.
    QString report(const QString &what) const
    {
        QString text = what;
        const QList<QPair<QString, QString>> sources{{"player's LOG.txt", playerLog},
                                                     {"launcher output", launcherOutput},
                                                     {"updater output", updaterOutput},
                                                     {"updated folder's LOG.txt", updatedLog},
                                                     {"server output", serverOutput}};
        for (const auto &source : sources) {
            if (QFile::exists(source.second))
                text += "\n--- " + source.first + ":\n" + readText(source.second);
        }
        return text.remove(QLatin1Char('\r'));
    }

    void note(const QString &phase, const QElapsedTimer &timer)
    {
        timings.append(QStringLiteral("%1: %2 s").arg(phase).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        qInfo().noquote() << "timing |" << timings.last();
    }

    void startWineProgram(QProcess &process, const QString &folder, const QString &program,
                          const QStringList &arguments, const QString &output)
    {
        QProcessEnvironment environment = wine.environment();
        environment.insert("FAKEGAME_ARGUMENTS_FILE", WineSession::windowsPath(argumentsFile));
        environment.insert("FAKEGAME_TITLE_FILE", WineSession::windowsPath(titleFile));
        environment.insert("FAKEGAME_RUN_MS", QString::number(gameRunMs));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(output, QIODevice::Append);
        // The launcher and the updater are 64-bit programs, followed here by their process.
        process.start(WineSession::program64(), QStringList{program} + arguments);
    }

    void installPlayerFiles(const QString &folder)
    {
        for (const QString &file : playerFiles(dist)) {
            QVERIFY(QDir().mkpath(QFileInfo(folder + '/' + file).path()));
            QVERIFY2(copyFile(dist + '/' + file, folder + '/' + file), qPrintable("cannot copy " + file));
        }
    }

    // Into the folder of the build that runs the test: several Windows builds share one Linux build.
    void screenshot(const QString &window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("TAVRIX_SCREENSHOT_DIR", TAVRIX_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QString path = folder + '/' + name;
        QCOMPARE(QProcess::execute("import", {"-window", window, path}), 0);
        qInfo().noquote() << "screenshot |" << path;
    }

    // Of the X windows Wine made for the process, the main window is the largest; it opens
    // centred on the screen. On a loaded machine Wine may still be moving it when it first
    // shows, so the place counts once it is the full size and has stayed put for a while.
    // With no window manager to give it, the keyboard goes to the window the pointer is in
    // only by chance: the test hands it over, as a window manager would on a click.
    bool giveKeyboardToMainWindow()
    {
        return QProcess::execute("xdotool", {"windowfocus", "--sync", QString::number(mainWindow)}) == 0;
    }

    QPoint windowOrigin(qint64 pid)
    {
        const auto mainGeometry = [this, pid] {
            QRect main;
            for (uint32_t window : X11Windows::ofProcess(pid)) {
                const QRect geometry = X11Windows::geometry(window);
                if (geometry.width() * geometry.height() > main.width() * main.height()) {
                    main = geometry;
                    mainWindow = window;
                }
            }
            return main;
        };
        QRect settled;
        int unchanged = 0;
        QElapsedTimer wait;
        wait.start();
        while (unchanged < 5 && wait.elapsed() < 20000) {
            QTest::qWait(200);
            const QRect now = mainGeometry();
            unchanged = now == settled && now.width() >= 1069 && now.height() >= 601 ? unchanged + 1 : 0;
            settled = now;
        }
        return settled.topLeft();
    }

    void layOutServer(quint16 port)
    {
        const QString base = "http://127.0.0.1:" + QString::number(port);
        const QString game = serverData + "/files/game";
        QVERIFY(copyFile(bin + "/nfsw.exe", game + "/nfsw.exe"));
        QVERIFY(writeFile(game + "/GLOBAL/tracks.bin", "Velmora demo track data\r\n"));
        QVERIFY(writeFile(game + "/GLOBAL/attributes.bin", QByteArray(65536, 'A')));
        QVERIFY(writeFile(game + "/Sound/engine.snd", "engine sounds\r\n"));
        const QString manifestErrors = buildManifest(game, serverData + "/files/manifest.bin");
        QVERIFY2(manifestErrors.isEmpty(), qPrintable(manifestErrors));
        QVERIFY(writeFile(serverData + "/content/server_ip.xml",
                          QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<servers>\n"
                                         "    <ip_server>127.0.0.1</ip_server>\n"
                                         "    <game_port_server>%1</game_port_server>\n"
                                         "    <filechecker_url>%2/files/manifest.bin</filechecker_url>\n"
                                         "    <filechecker_default_path>%2/files/game/</filechecker_default_path>\n"
                                         "</servers>\n")
                              .arg(port)
                              .arg(base)
                              .toUtf8()));
        const QStringList banner{"-size", "760x300", "gradient:rgb(24,60,28)-rgb(17,23,19)",
                                 "-gravity", "northwest",
                                 "-fill", "rgb(64,183,59)", "-font", "DejaVu-Sans-Bold", "-pointsize", "40",
                                 "-annotate", "+40+60", "Welcome to Wine",
                                 "-fill", "white", "-font", "DejaVu-Sans", "-pointsize", "22",
                                 "-annotate", "+40+130", "The Windows launcher, driven like a player.",
                                 serverData + "/content/imageNews.png"};
        QCOMPARE(QProcess::execute("convert", banner), 0);
    }

private slots:
    void initTestCase()
    {
        bin = qEnvironmentVariable("TAVRIX_WINDOWS_BIN");
        dist = qEnvironmentVariable("TAVRIX_WINDOWS_DIST");
        if (bin.isEmpty() || dist.isEmpty())
            QSKIP("TAVRIX_WINDOWS_BIN or TAVRIX_WINDOWS_DIST is unset: point them at the Windows build's bin folder "
                  "(for nfsw.exe) and at the folder players download; the Windows build's ctest sets both");
        if (!WineSession::missing().isEmpty())
            QSKIP(qPrintable(WineSession::missing()));
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is not installed");
        QVERIFY2(QFile::exists(bin + "/nfsw.exe"), qPrintable("nfsw.exe is missing from TAVRIX_WINDOWS_BIN " + bin));
        for (const char *file : {"Tavrix.exe", "Updater.exe", "Qt5Core.dll", "platforms/qwindows.dll"})
            QVERIFY2(QFile::exists(dist + '/' + file),
                     qPrintable(QString(file) + " is missing from TAVRIX_WINDOWS_DIST " + dist));
        // The per-user folders of the desktop belong to the test too; Wine writes menu entries there.
        const std::pair<const char *, const char *> desktopFolders[] = {
            {"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"}, {"XDG_CACHE_HOME", ".cache"}};
        for (const auto &[variable, folder] : desktopFolders) {
            QDir().mkpath(root.filePath(folder));
            qputenv(variable, QFile::encodeName(root.filePath(folder)));
        }

        QElapsedTimer timer;
        timer.start();
        const QString bootError = wine.boot();
        QVERIFY2(bootError.isEmpty(), qPrintable(bootError));
        note("Wine prefix boot", timer);

        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        serverUrl = "http://127.0.0.1:" + QString::number(port);
        layOutServer(port);
        if (QTest::currentTestFailed())
            return;
        server.setProcessEnvironment(programEnvironment());
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(serverOutput);
        server.start(REFSERVER_BINARY, {"--data", serverData, "--port", QString::number(port), "--account",
                                        account + ":" + password});
        QVERIFY2(server.waitForStarted(), qPrintable(server.errorString()));
        VERIFY_WITH_LOGS(QTest::qWaitFor([&] {
                             QTcpSocket socket;
                             socket.connectToHost(QHostAddress::LocalHost, port);
                             return socket.waitForConnected(100);
                         }, 10000),
                         "the reference server does not listen");
    }

    void cleanupTestCase()
    {
        server.terminate();
        server.waitForFinished(5000);
        if (!timings.isEmpty())
            qInfo().noquote() << "timings |" << timings.join(" | ");
    }

    void playerSignsInPlaysAndQuits()
    {
        QElapsedTimer total;
        total.start();
        installPlayerFiles(player);
        if (QTest::currentTestFailed())
            return;
        for (const char *file : {"nfsw.exe", "GLOBAL/tracks.bin", "GLOBAL/attributes.bin", "Sound/engine.snd"})
            QVERIFY(copyFile(serverData + "/files/game/" + file, player + "/game/" + file));
        QVERIFY(writeFile(player + "/game/GLOBAL/tracks.bin", "damaged\r\n"));
        // The player has read the rules and chose the game in the file dialog, which gives forward slashes.
        const QString gamePath = WineSession::windowsPath(player + "/game/nfsw.exe").replace('\\', '/');
        QVERIFY(writeFile(player + "/settings.xml", settingsXml(gamePath).toUtf8()));

        QElapsedTimer phase;
        phase.start();
        QProcess launcher;
        startWineProgram(launcher, player, "Tavrix.exe", {"-d", serverUrl}, launcherOutput);
        QVERIFY2(launcher.waitForStarted(), qPrintable(launcher.errorString()));
        VERIFY_WITH_LOGS(X11Windows::waitForWindow(launcher.processId(), firstWindowMs),
                         "the launcher showed no window");
        VERIFY_WITH_LOGS(waitForLogLine(playerLog, "Init ## Default startup"), "the launcher did not start up");
        VERIFY_WITH_LOGS(logLines(playerLog).contains("set_start_window | check_user return 1"),
                         "the launcher did not open the sign-in page");
        note("launcher start to the sign-in page", phase);

        phase.restart();
        const QPoint origin = windowOrigin(launcher.processId());
        QVERIFY(giveKeyboardToMainWindow());
        QVERIFY(clickAt(origin + emailField));
        QVERIFY(typeText(account));
        QVERIFY(clickAt(origin + passwordField));
        QVERIFY(typeText(password));
        QVERIFY(pressKey("Return"));
        const bool signedIn = waitForLogLine(playerLog, "set_start_window | done");
        if (!signedIn)
            screenshot("root", "wine-sign-in-failed.png");
        VERIFY_WITH_LOGS(signedIn, "the sign-in did not finish");
        VERIFY_WITH_LOGS(waitForLogLine(playerLog, "onChangeNewsImage"), "the news banner did not arrive");
        note("sign-in typed and answered", phase);
        QTest::qWait(500);
        screenshot(QString::number(X11Windows::ofProcess(launcher.processId()).value(0)), "wine-main-page.png");

        phase.restart();
        QVERIFY(clickAt(origin + playButton));
        VERIFY_WITH_LOGS(QTest::qWaitFor([&] { return QFile::exists(argumentsFile); }, gameStartMs),
                         "the game was not started");
        note("PLAY to the game's start (file check and repair)", phase);
        const QList<qint64> game = WineSession::processesOf(WineSession::windowsPath(player + "/game/nfsw.exe"));
        VERIFY_WITH_LOGS(game.size() == 1, "the game's process was not found");
        QCOMPARE(readBytes(player + "/game/GLOBAL/tracks.bin"),
                 readBytes(serverData + "/files/game/GLOBAL/tracks.bin"));
        const QStringList arguments = readText(argumentsFile).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(arguments[0], QString("VELMORA"));
        QCOMPARE(arguments[1], serverUrl + "/quillan-race-core/Engine.svc");
        QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(arguments[2]).hasMatch(), qPrintable(arguments[2]));
        QVERIFY2(arguments[3].toLongLong() > 0, qPrintable(arguments[3]));

        // What the game itself reads as its title: the old one, a blank and twelve letters or digits.
        phase.restart();
        const QRegularExpression retitled("^" + QRegularExpression::escape(gameTitle) + " [A-Za-z0-9]{12}\n$");
        VERIFY_WITH_LOGS(QTest::qWaitFor([&] { return retitled.match(readText(titleFile)).hasMatch(); }, retitleMs),
                         "the game's title is '" + readText(titleFile).trimmed() + "'");
        note("game start to its new title", phase);

        // The game ends by itself with code 0: the figures are refreshed, nothing is asked.
        VERIFY_WITH_LOGS(QTest::qWaitFor([&] { return !isRunning(game.first()); }, gameRunMs + 10000),
                         "the game did not end");
        VERIFY_WITH_LOGS(QTest::qWaitFor([&] {
                             return logLines(playerLog).count("Info ## Server stats has been updated.") >= 2;
                         }, 10000),
                         "the launcher did not handle the game's end");

        // The player closes the launcher's window.
        QVERIFY(X11Windows::closeAll(launcher.processId()));
        VERIFY_WITH_LOGS(launcher.waitForFinished(20000), "the launcher did not end when closed");
        QCOMPARE(launcher.exitCode(), 0);
        note("the player's whole path", total);

        const QString text = readText(playerLog);
        VERIFY_WITH_LOGS(text.endsWith("Quit ## Exit has been requested.\r\n"), "the log does not end with the quit");
        VERIFY_WITH_LOGS(text.count('\n') == text.count("\r\n"), "the log has lines without CR LF");
        VERIFY_WITH_LOGS(logLines(playerLog).contains("change name window | ok"), "the log misses the new title");
        QVERIFY(!text.contains("process finished with code"));
        QVERIFY(!text.contains("NFSW ## Game will be closed"));
        QVERIFY(!text.contains(arguments[2]));
    }

    void updaterReplacesTheWholeLauncherFolder()
    {
        installPlayerFiles(updated);
        if (QTest::currentTestFailed())
            return;
        const QByteArray settings = settingsXml(QString()).toUtf8();
        QVERIFY(writeFile(updated + "/settings.xml", settings));
        // The next build as the server operator publishes it: the whole launcher folder but its
        // portable marker, and one file more.
        QVector<ZipEntry> newBuild;
        for (const QString &file : playerFiles(dist)) {
            if (!isLauncherUserFile(file))
                newBuild.append({file, readBytes(dist + '/' + file) + newBuildTrailer, 0});
        }
        newBuild.append({"update-marker.txt", "This launcher folder came from the update.\r\n", 0});
        const QString archive = serverData + archiveRoute;
        QVERIFY(QDir().mkpath(QFileInfo(archive).path()));
        QVERIFY(writeZip(archive, newBuild));
        UpdateSigning::Statement statement;
        statement.platform = "windows-x86_64";
        QVERIFY(UpdateSigning::sign(UpdateSigning::demoKeyPath(), archive, statement));

        // A slow archive keeps the updater at work long enough to be seen.
        HttpClient control(serverUrl);
        const QByteArray rule = "{\"path\": \"" + archiveRoute.toUtf8() + "\", \"delayMs\": 3000}";
        QCOMPARE(control.post("/control/rule", "application/json", rule).status, 200);

        QElapsedTimer phase;
        phase.start();
        QProcess updater;
        startWineProgram(updater, updated, "Updater.exe", {"--update-url", serverUrl + updateRoute}, updaterOutput);
        QVERIFY2(updater.waitForStarted(), qPrintable(updater.errorString()));
        VERIFY_WITH_LOGS(X11Windows::waitForWindow(updater.processId(), firstWindowMs), "the updater showed no window");
        VERIFY_WITH_LOGS(QTest::qWaitFor([&] {
                             return readText(serverOutput).contains("GET " + updateRoute + "windows-x86_64/launcherUpdate.txt.sig -> 200");
                         }, logLineMs),
                         "the updater did not fetch the statement");
        QTest::qWait(700);
        screenshot("root", "wine-updater-at-work.png");

        // It ends once it has started the new launcher; a refused update leaves a notice up.
        QVERIFY(QTest::qWaitFor([&] {
            return updater.state() == QProcess::NotRunning || readText(updaterOutput).contains("update not installed");
        }, updateMs));
        if (updater.state() != QProcess::NotRunning) {
            QTest::qWait(1000);
            screenshot("root", "wine-updater-result.png");
            updater.kill();
            updater.waitForFinished(5000);
            QFAIL(qPrintable(report("the update was not installed")));
        }
        QCOMPARE(updater.exitCode(), 0);
        note("updater start to its end", phase);

        for (const ZipEntry &file : newBuild)
            VERIFY_WITH_LOGS(readBytes(updated + '/' + file.name) == file.content, file.name + " is not the new one");
        QCOMPARE(readBytes(updated + "/settings.xml"), settings);
        QVERIFY(!QFileInfo::exists(updated + "/launcherUpdate.zip"));
        QVERIFY(!QFileInfo::exists(updated + "/launcherUpdate.staging"));

        // The new launcher runs from the folder; it has no server to talk to, only its log to show.
        VERIFY_WITH_LOGS(waitForLogLine(updatedLog, "Init ## Booting UI..."), "the new launcher did not start");
        const QList<qint64> launchers = WineSession::processesOf(WineSession::windowsPath(updated + "/Tavrix.exe"));
        VERIFY_WITH_LOGS(launchers.size() == 1, "the new launcher's process was not found");
        VERIFY_WITH_LOGS(X11Windows::waitForWindow(launchers.first(), firstWindowMs),
                         "the new launcher showed no window");
        note("updater start to the new launcher's window", phase);
        QTest::qWait(1000);
        screenshot("root", "wine-updater-result.png");
        // A message box it shows closes first, then its window.
        for (int attempt = 0; attempt < 10; ++attempt) {
            X11Windows::closeAll(launchers.first());
            if (QTest::qWaitFor([&] { return !isRunning(launchers.first()); }, 2000))
                break;
        }
        VERIFY_WITH_LOGS(!isRunning(launchers.first()), "the new launcher did not end when closed");
        QVERIFY(logLines(updatedLog).contains("Quit ## Exit has been requested."));
    }
};

QTEST_GUILESS_MAIN(TestWineDemoPath)
#include "test_wine_demo_path.moc"
