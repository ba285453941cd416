#include "buildsettings.h"
#include "testfolder.h"
#include "x11windows.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/stat.h>

namespace {

// Exit status -42 as a POSIX parent sees it.
constexpr int secondInstanceExit = -42 & 0xFF;


} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    std::unique_ptr<X11ServerHold> serverHold;

    // Direct mode against a closed loopback port by default: no test reaches outside this machine.
    void startLauncher(QProcess &launcher, const TestFolder &folder,
                       const QStringList &arguments = {"-d", "http://127.0.0.1:1"})
    {
        launcher.setWorkingDirectory(folder.path());
        launcher.setProcessEnvironment(programEnvironment());
        launcher.setStandardOutputFile(QProcess::nullDevice());
        launcher.setStandardErrorFile(folder.filePath("launcher-output.txt"), QIODevice::Append);
        launcher.start(placeProgram(TAVRIX_BINARY, folder.path()), arguments);
        QVERIFY(launcher.waitForStarted());
    }

    void stopLauncher(QProcess &launcher)
    {
        if (launcher.state() != QProcess::NotRunning) {
            launcher.kill();
            launcher.waitForFinished();
        }
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        serverHold = std::make_unique<X11ServerHold>();
    }

    void firstRunStartsCleanAndQuitsOnClose()
    {
        TestFolder folder;
        folder.write("LOG.txt", "Quit ## a line of the previous run\n");
        folder.write("Updater", "");
        QProcess launcher;
        // An unreachable loopback host: the start-up ends with its connection message.
        startLauncher(launcher, folder, {"-d", "http://127.0.0.1:1"});
        QVERIFY(X11Windows::waitForWindow(launcher.processId(), 15000));
        QVERIFY(folder.waitForLogLine("Init !! Master-service connection failed"));

        const QStringList lines = folder.logLines();
        QVERIFY2(!lines.isEmpty(), "LOG.txt is empty");
        QVERIFY2(QRegularExpression("^Init ## Version: Tavrix 2\\.4\\.1 Beta, client OS: \\S+_\\S+ \\S+$")
                     .match(lines.first()).hasMatch(),
                 qPrintable(lines.first()));
        QVERIFY(!folder.read("LOG.txt").contains("previous run"));
        QVERIFY(lines.contains("Init ## Booting UI..."));
        QVERIFY(folder.read("settings.xml").contains("<reinstall_base_game>1</reinstall_base_game>"));

        // The player dismisses the message, then closes the window.
        QElapsedTimer timer;
        timer.start();
        while (launcher.state() != QProcess::NotRunning && timer.elapsed() < 15000) {
            X11Windows::closeAll(launcher.processId());
            launcher.waitForFinished(500);
        }
        QCOMPARE(launcher.state(), QProcess::NotRunning);
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);
        QCOMPARE(folder.logLines().last(), QString("Quit ## Exit has been requested."));
        QVERIFY(!folder.read("LOG.txt").contains("NFSW ##"));
    }

    // Opening a FIFO for writing would wait for a reader before any window, holding the
    // single-instance lock, so that every later start too would end at once.
    void fifoAsTheLogOnAFirstStartIsReplaced()
    {
        TestFolder folder;
        folder.write("Updater", "");
        QCOMPARE(mkfifo(qPrintable(folder.filePath("LOG.txt")), 0644), 0);
        QProcess launcher;
        startLauncher(launcher, folder);
        QVERIFY(X11Windows::waitForWindow(launcher.processId(), 15000));
        QVERIFY(folder.waitForLogLine("Init !! Master-service connection failed"));
        QVERIFY(QFileInfo(folder.filePath("LOG.txt")).isFile());
        const QStringList lines = folder.logLines();
        QCOMPARE(lines.first(), QString("Init !! LOG.txt was not a regular file (a FIFO, a socket or a device); it was "
                                        "replaced by a new file."));
        QVERIFY(lines.contains("Init ## Booting UI..."));
        stopLauncher(launcher);
    }

    // A build that updates itself tells the player when its updater is gone; one whose updates
    // come from a package manager names it once and goes on without a box.
    void missingUpdaterIsReported()
    {
        TestFolder folder;
        QProcess launcher;
        startLauncher(launcher, folder);
        if (BuildSettings::selfUpdate) {
            QVERIFY(folder.waitForLogLine("Init !! Updater executable is missing."));
        } else {
            // The master service is looked for only once nothing waits for the player.
            QVERIFY(folder.waitForLogLine("Init !! Master-service connection failed"));
            const QStringList lines = folder.logLines();
            QCOMPARE(lines.filter("package manager"),
                     QStringList{"Init ## Launcher updates come from the package manager: this build does not update itself."});
            QVERIFY(!lines.contains("Init !! Updater executable is missing."));
        }
        stopLauncher(launcher);
    }

    void customHostSkipsTheUpdateCheck_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("direct mode") << QStringList{"-d", "http://127.0.0.1:9"};
        QTest::newRow("proxy mode") << QStringList{"-p", "http://127.0.0.1:9"};
    }
    void customHostSkipsTheUpdateCheck()
    {
        QFETCH(QStringList, arguments);
        TestFolder folder;
        folder.write("Updater", "");
        QProcess launcher;
        startLauncher(launcher, folder, arguments);
        QVERIFY(X11Windows::waitForWindow(launcher.processId(), 15000));
        QVERIFY(!folder.logLines().contains("CheckUpdate"));
        stopLauncher(launcher);
    }

    void secondInstanceLeavesTheFirstAlone()
    {
        TestFolder folder;
        folder.write("Updater", "");
        QProcess first;
        startLauncher(first, folder);
        QVERIFY(X11Windows::waitForWindow(first.processId(), 15000));
        // The first launcher is idle once it has told the player that the server is away.
        QVERIFY(folder.waitForLogLine("Init !! Master-service connection failed"));
        const QByteArray log = folder.read("LOG.txt");
        const QByteArray settings = folder.read("settings.xml");

        QElapsedTimer timer;
        timer.start();
        QProcess second;
        startLauncher(second, folder);
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), secondInstanceExit);
        QVERIFY2(timer.elapsed() >= 2900, qPrintable(QString::number(timer.elapsed())));

        QCOMPARE(first.state(), QProcess::Running);
        // The first only notes that it was brought to the front.
        QCOMPARE(folder.read("LOG.txt").replace("Init ## Another start of the launcher brought this window to the front.\n", ""), log);
        QCOMPARE(folder.read("settings.xml"), settings);
        stopLauncher(first);
    }

    void killedLauncherDoesNotBlockTheNextStart()
    {
        TestFolder folder;
        folder.write("Updater", "");
        QProcess first;
        startLauncher(first, folder);
        QVERIFY(X11Windows::waitForWindow(first.processId(), 15000));
        // A pid of 0 would signal the whole process group, the test runner included.
        QVERIFY(first.processId() > 0);
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(5000));

        QProcess next;
        startLauncher(next, folder);
        QVERIFY(X11Windows::waitForWindow(next.processId(), 15000));
        QCOMPARE(next.state(), QProcess::Running);
        stopLauncher(next);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
