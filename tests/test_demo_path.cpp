// The demo path through the real programs, as a newcomer walks it: first start, sign-in
// typed into the window, PLAY, the file check repairing the damaged file, the Win32 substitute
// game started through Wine and retitled, its exit, quit.
#include "demoserver.h"
#include "processlist.h"
#include "testfolder.h"
#include "winesession.h"
#include "x11windows.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

const QString account = DemoServer::account;
const QString password = DemoServer::password;

// Input as the player gives it: the pointer and the keyboard of the X server, at a point of the
// launcher's window (which opens centred on the screen).
void clickAt(const QProcess &launcher, int x, int y)
{
    const QList<uint32_t> windows = X11Windows::ofProcess(launcher.processId());
    QVERIFY(!windows.isEmpty());
    const QPoint origin = X11Windows::geometry(windows.first()).topLeft();
    QCOMPARE(QProcess::execute("xdotool", {"mousemove", QString::number(origin.x() + x), QString::number(origin.y() + y),
                                           "click", "1"}),
             0);
    QTest::qWait(200);
}

void typeText(const QString &text)
{
    QCOMPARE(QProcess::execute("xdotool", {"type", "--delay", "20", text}), 0);
}

// The game's main window among the X windows Wine made for the process.
uint32_t gameWindow(qint64 game)
{
    for (uint32_t window : X11Windows::ofProcess(game)) {
        if (X11Windows::property(window, "WM_NAME").startsWith("Need for Speed World"))
            return window;
    }
    return 0;
}

} // namespace

class TestDemoPath : public QObject
{
    Q_OBJECT

    std::unique_ptr<X11ServerHold> serverHold;
    TestFolder demoFolder;
    // The demo folder's Wine prefix, where the game runs.
    WineSession wine;
    QString demo, launcherFolder, log;
    DemoServer server;

    void startLauncher(QProcess &launcher, const QString &letters = "-d")
    {
        QProcessEnvironment environment = programEnvironment();
        environment.insert("FAKEGAME_ARGUMENTS_FILE", WineSession::windowsPath(demo + "/arguments.txt"));
        environment.insert("FAKEGAME_RUN_MS", "24000");
        launcher.setProcessEnvironment(environment);
        launcher.setWorkingDirectory(launcherFolder);
        launcher.setStandardOutputFile(QProcess::nullDevice());
        launcher.setStandardErrorFile(demo + "/launcher-output.txt", QIODevice::Append);
        launcher.start(launcherFolder + "/Tavrix", {letters, server.url()});
        QVERIFY(launcher.waitForStarted());
        QVERIFY(X11Windows::waitForWindow(launcher.processId(), 15000));
    }

    void quit(QProcess &launcher)
    {
        QVERIFY(X11Windows::closeAll(launcher.processId()));
        QVERIFY(launcher.waitForFinished(15000));
        QCOMPARE(launcher.exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        serverHold = std::make_unique<X11ServerHold>();
        QCOMPARE(wine.copyTemplate(), QString());
    }

    void newcomerPlaysTheDemo()
    {
        demo = demoFolder.filePath("demo");
        launcherFolder = demo + "/launcher";
        log = launcherFolder + "/LOG.txt";
        QCOMPARE(server.start(demo), QString());

        // First start: no settings, so they are made and the sign-in page opens silently.
        QProcess first;
        startLauncher(first);
        QVERIFY(waitForLogLine(log, "set_start_window | check_user return 1"));
        QFile settingsFile(launcherFolder + "/settings.xml");
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        QByteArray settings = settingsFile.readAll();
        settingsFile.close();
        QVERIFY(settings.contains("<reinstall_base_game>1</reinstall_base_game>"));
        quit(first);

        // The player has read the rules and pointed at the game folder, and wants no new install.
        settings.replace("<agree_rules>0</agree_rules>", "<agree_rules>1</agree_rules>");
        settings.replace("<reinstall_base_game>1</reinstall_base_game>", "<reinstall_base_game>0</reinstall_base_game>");
        settings.replace("<language></language>", "<language>en</language>");
        settings.replace("<path_to_game></path_to_game>",
                         "<path_to_game>" + launcherFolder.toUtf8() + "/game/nfsw.exe</path_to_game>");
        QVERIFY(settingsFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settingsFile.write(settings);
        settingsFile.close();

        QProcess launcher;
        startLauncher(launcher);
        QVERIFY(waitForLogLine(log, "set_start_window | check_user return 1"));
        clickAt(launcher, 815, 217);
        typeText(account);
        clickAt(launcher, 815, 266);
        typeText(password);
        QCOMPARE(QProcess::execute("xdotool", {"key", "Return"}), 0);
        QVERIFY(waitForLogLine(log, "set_start_window | done"));

        clickAt(launcher, 172, 538);
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(demo + "/arguments.txt"); }, 20000));
        QCOMPARE(readText(launcherFolder + "/game/GLOBAL/tracks.bin"), readText(demo + "/server/files/game/GLOBAL/tracks.bin"));
        const QStringList arguments = readText(demo + "/arguments.txt").split('\n', Qt::SkipEmptyParts);
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(arguments[0], QString("VELMORA"));
        QCOMPARE(arguments[1], server.url() + "/quillan-race-core/Engine.svc");

        // The supervisor finds the window at its first tick and retitles it at the second, 20 s in.
        const qint64 game = processStartedAs(launcherFolder + "/game/nfsw.exe");
        QVERIFY(game > 0);
        QVERIFY(QTest::qWaitFor([&] { return gameWindow(game) != 0; }, 10000));
        const uint32_t window = gameWindow(game);
        const QRegularExpression retitled("[A-Za-z0-9]{12}$");
        QVERIFY2(QTest::qWaitFor([&] { return retitled.match(X11Windows::property(window, "WM_NAME")).hasMatch(); },
                                 25000),
                 X11Windows::property(window, "WM_NAME").constData());

        // The game ends by itself with code 0: the figures are refreshed, nothing is asked.
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists("/proc/" + QString::number(game)); }, 20000));
        // One refresh came with the sign-in, the next one follows the game's end.
        QVERIFY(QTest::qWaitFor([&] { return readText(log).count("Info ## Server stats has been updated.") >= 2; },
                                5000));

        quit(launcher);
        const QString lines = readText(log);
        QVERIFY(lines.endsWith("Quit ## Exit has been requested.\n"));
        QVERIFY(!lines.contains("process finished with code"));
        QVERIFY(!lines.contains("NFSW ## Game will be closed"));
        QVERIFY(!lines.contains(arguments[2]));
    }

    void fastJoinStartsTheGameAndQuitEndsIt()
    {
        if (demo.isEmpty())
            QSKIP("needs the demo of the previous test");
        QFile::remove(demo + "/arguments.txt");
        QProcess launcher;
        startLauncher(launcher, "-dj");
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(demo + "/arguments.txt"); }, 20000));
        const qint64 game = processStartedAs(launcherFolder + "/game/nfsw.exe");
        QVERIFY(game > 0);
        QVERIFY(X11Windows::waitForWindow(game, 10000));
        QVERIFY(readText(log).contains("Init ## Fast Join mode enabled"));

        // Closing the launcher while the game runs takes the game with it.
        quit(launcher);
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists("/proc/" + QString::number(game)); }, 5000));
        const QStringList lines = readText(log).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{"NFSW ## Game will be closed with the launcher as well.", "Quit ## Exit has been requested."}));
    }
};

QTEST_GUILESS_MAIN(TestDemoPath)
#include "test_demo_path.moc"
