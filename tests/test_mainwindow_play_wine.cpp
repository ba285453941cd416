// PLAY on Linux with the Windows game: the Win32 substitute game started by the launcher
// through the real Wine, in a prefix of the case's own, under the test suite's X display.
#include "mainwindow.h"
#include "memorybound.h"
#include "playscene.h"
#include "processlist.h"
#include "scopedvariable.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"
#include "winesession.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>

#include <signal.h>

namespace {

quint16 serverPort = 0;
const QString realWine = "/usr/bin/wine";
const QString realWine64 = "/usr/lib/wine/wine64";

// The launcher with its window and a message box takes about 105 MiB here; keeping the whole
// output of the noisy game took it to about 310 MiB.
constexpr qint64 noisyGamePeakBoundKiB = residentMemoryBound(160 * 1024);
constexpr int noisyGameMiB = 200;

// A Wine program that notes how it was started, then runs the real one.
void makeRecordingWine(const QString &path, const QString &record, const QString &real)
{
    QVERIFY(writeFile(path,
                      "#!/bin/sh\n"
                      "{ echo \"WINEPREFIX=$WINEPREFIX\"; echo \"WINEDEBUG=${WINEDEBUG-(unset)}\"; echo \"PWD=$(pwd)\";\n"
                      "  for argument in \"$@\"; do echo \"ARG=$argument\"; done; } > '"
                          + record.toUtf8() + "'\nexec '" + real.toUtf8() + "' \"$@\"\n",
                      true));
}

QStringList lines(const QByteArray &text)
{
    return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestMainWindowPlayWine : public QObject
{
    Q_OBJECT

    PlayScene scene{serverPort, WIN32_FAKEGAME_BINARY};

    // A signed-in launcher whose game folder, with the Win32 game, lies in the test folder.
    void startIn(const TestFolder &folder, const QByteArray &language = "en")
    {
        scene.signIn(folder, "<agree_rules>1</agree_rules>", language);
        qputenv("FAKEGAME_ARGUMENTS_FILE", WineSession::windowsPath(folder.filePath("arguments.txt")).toUtf8());
        qputenv("FAKEGAME_RUN_MS", "1500");
        qputenv("FAKEGAME_EXIT_CODE", "0");
        qunsetenv("FAKEGAME_STDERR_MB");
    }

    static bool waitForIdle(MainWindow &window, int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return child(window, "PLAY")->isEnabled(); }, timeoutMs);
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        if (!WineSession::missing().isEmpty())
            QFAIL(qPrintable(WineSession::missing()));
        scene.start();
    }

    // "@" stands for the test folder.
    void gameRunsThroughWineInItsPrefix_data()
    {
        QTest::addColumn<QString>("wine");
        QTest::addColumn<QString>("real");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("playerDebug");
        QTest::addColumn<QString>("gameDebug");
        QTest::newRow("wine on the search path") << "@/bin/wine" << realWine << false << "" << "-all";
        QTest::newRow("wine64 when there is no wine") << "@/bin/wine64" << realWine64 << false << "" << "-all";
        QTest::newRow("TAVRIX_WINE, with the player's WINEDEBUG")
            << "@/builds/my wine" << realWine << true << "err-all" << "err-all";
    }
    void gameRunsThroughWineInItsPrefix()
    {
        QFETCH(QString, wine);
        QFETCH(QString, real);
        QFETCH(bool, chosen);
        QFETCH(QString, playerDebug);
        QFETCH(QString, gameDebug);
        TestFolder folder;
        WineSession prefix;
        QCOMPARE(prefix.copyTemplate(), QString());
        startIn(folder);
        wine.replace("@", folder.path());
        makeRecordingWine(wine, folder.filePath("wine-start.txt"), real);
        QDir().mkpath(folder.filePath("bin"));
        // Only the recording Wine is on the search path (or none, when it is chosen by path).
        ScopedVariable path("PATH", QFile::encodeName(folder.filePath("bin")));
        ScopedVariable tavrixWine("TAVRIX_WINE", QFile::encodeName(wine), chosen);
        ScopedVariable wineDebug("WINEDEBUG", playerDebug.toUtf8(), !playerDebug.isEmpty());
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        const QStringList before = desktop.texts();

        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window));

        const QStringList game = lines(folder.read("arguments.txt"));
        QCOMPARE(game.size(), 4);
        QCOMPARE(game[0], QString("VELMORA"));
        QCOMPARE(game[1], scene.engineUrl());
        QCOMPARE(game[2].size(), 32);
        QVERIFY(game[3].toInt() > 0);
        QStringList expected{"WINEPREFIX=" + folder.filePath("wineprefix"), "WINEDEBUG=" + gameDebug,
                             "PWD=" + folder.path(), "ARG=" + folder.filePath("game/nfsw.exe")};
        for (const QString &argument : game)
            expected << "ARG=" + argument;
        QCOMPARE(lines(folder.read("wine-start.txt")), expected);
        QCOMPARE(desktop.texts(), before);
        const QStringList log = folder.logLines();
        QVERIFY(log.contains("on_PLAY_clicked() | starting the game | " + scene.engineUrl()));
        QVERIFY(log.filter("process finished").isEmpty());
        QVERIFY(log.filter("game output |").isEmpty());
        QCOMPARE(child<QLabel>(window, "launch_status")->text(), QString());
    }

    // Wine hands on the low 8 bits of the game's code; the player reads the game's own code.
    void exitCodesGetTheirReaction_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("textStart");
        QTest::addColumn<int>("mainFramePage");
        QTest::newRow("access violation asks about the crash")
            << QByteArray("-1073741819") << "question" << "Error:-1073741819 | The game was crashed" << 0;
        QTest::newRow("-6 asks about the crash") << QByteArray("-6") << "question" << "Error:-6 | The game was crashed"
                                                 << 0;
        QTest::newRow("255 hints at the connection") << QByteArray("255") << "information"
                                                     << "Error:255 | Try disable" << 0;
        QTest::newRow("1 reports and opens Feedback") << QByteArray("1") << "information"
                                                      << "process finished with code 1" << 1;
    }
    void exitCodesGetTheirReaction()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, kind);
        QFETCH(QString, textStart);
        QFETCH(int, mainFramePage);
        TestFolder folder;
        WineSession prefix;
        QCOMPARE(prefix.copyTemplate(), QString());
        startIn(folder);
        qputenv("FAKEGAME_EXIT_CODE", code);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        const int shownBefore = desktop.shown.size();
        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window));
        QCOMPARE(desktop.shown.size(), shownBefore + 1);
        QCOMPARE(desktop.shown.last().kind, kind);
        QVERIFY2(desktop.shown.last().text.startsWith(textStart), qPrintable(desktop.shown.last().text));
        QCOMPARE(child<QStackedWidget>(window, "MainFrame")->currentIndex(), mainFramePage);
        const QStringList log = folder.logLines();
        QVERIFY(log.contains("process finished with code " + QString(code)));
        // What the game said last, on its standard output, is in the log before any box, the
        // token it names masked.
        QVERIFY2(log.contains("game output | nfsw.exe: ends with code " + QString(code) + " (token [secret])"),
                 qPrintable(log.join('\n')));
    }

    void signalEndIsToldByName()
    {
        TestFolder folder;
        WineSession prefix;
        QCOMPARE(prefix.copyTemplate(), QString());
        startIn(folder);
        qunsetenv("FAKEGAME_RUN_MS");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(folder.filePath("arguments.txt")); }, 60000));
        const qint64 game = processStartedAs(folder.filePath("game/nfsw.exe"));
        QVERIFY(game > 0);
        QCOMPARE(::kill(pid_t(game), SIGKILL), 0);
        QVERIFY(waitForIdle(window));
        const QStringList log = folder.logLines();
        QVERIFY2(log.contains("process finished with signal SIGKILL"), qPrintable(log.join('\n')));
        QVERIFY(log.filter("process finished with code").isEmpty());
        QCOMPARE(desktop.shown.last().kind, QString("information"));
        QCOMPARE(desktop.shown.last().text.split('\n').value(0), QString("The game was ended by the system signal SIGKILL."));
        QCOMPARE(child<QStackedWidget>(window, "MainFrame")->currentIndex(), 1);
    }

    // "@" stands for the test folder; an empty search path is a folder without any program.
    void missingWineIsTold_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("emptySearchPath");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("textStart");
        QTest::addColumn<QString>("packageHint");
        const QString english = "The game is a Windows program, and Wine, which runs it on Linux, was not found: ";
        QTest::newRow("TAVRIX_WINE names no file") << QByteArray("en") << "@/nowhere/wine" << false << "@/nowhere/wine"
                                                   << english << "Install Wine (Debian package: wine)";
        QTest::newRow("TAVRIX_WINE names no program on the search path")
            << QByteArray("en") << "wine-of-nowhere" << false << "wine-of-nowhere" << english
            << "Install Wine (Debian package: wine)";
        QTest::newRow("no Wine on the search path, in Russian")
            << QByteArray("ru") << "" << true << "wine"
            << "Игра — программа для Windows, а Wine, который запускает её в Linux, не найден: "
            << "Установите Wine (пакет Debian: wine)";
    }
    void missingWineIsTold()
    {
        QFETCH(QByteArray, language);
        QFETCH(QString, chosen);
        QFETCH(bool, emptySearchPath);
        QFETCH(QString, missing);
        QFETCH(QString, textStart);
        QFETCH(QString, packageHint);
        TestFolder folder;
        startIn(folder, language);
        missing.replace("@", folder.path());
        QDir().mkpath(folder.filePath("bin"));
        ScopedVariable tavrixWine("TAVRIX_WINE", QFile::encodeName(chosen.replace("@", folder.path())),
                                  !chosen.isEmpty());
        ScopedVariable path("PATH", emptySearchPath ? QFile::encodeName(folder.filePath("bin")) : qgetenv("PATH"));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        const int shownBefore = desktop.shown.size();

        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window, 30000));

        QCOMPARE(desktop.shown.size(), shownBefore + 1);
        QCOMPARE(desktop.shown.last().kind, QString("information"));
        const QStringList text = desktop.shown.last().text.split('\n');
        QCOMPARE(text.size(), 2);
        QCOMPARE(text[0], textStart + missing);
        QVERIFY2(text[1].startsWith(packageHint), qPrintable(text[1]));
        const QStringList log = folder.logLines();
        QVERIFY(log.contains("NFSW !! The game is a Windows program and Wine was not found: " + missing
                             + " (Debian package: wine)"));
        QVERIFY(log.filter("starting the game").isEmpty());
        QVERIFY(child(window, "PLAY")->isEnabled());
        QCOMPARE(child<QLabel>(window, "launch_status")->text(), QString());
        QVERIFY(!QFile::exists(folder.filePath("arguments.txt")));
    }

    // The real launcher, started in fast-join mode, with a game that writes 200 MiB to its
    // standard error and fails: the launcher keeps only the tail, in the log.
    void noisyGameLeavesTheLauncherSmall()
    {
        TestFolder folder;
        WineSession prefix;
        QCOMPARE(prefix.copyTemplate(), QString());
        startIn(folder);
        QProcessEnvironment environment = programEnvironment();
        environment.insert("FAKEGAME_STDERR_MB", QString::number(noisyGameMiB));
        environment.insert("FAKEGAME_EXIT_CODE", "1");
        QProcess launcher;
        launcher.setProcessEnvironment(environment);
        launcher.setWorkingDirectory(folder.path());
        launcher.setStandardOutputFile(QProcess::nullDevice());
        launcher.setStandardErrorFile(folder.filePath("launcher-output.txt"));
        launcher.start(placeProgram(TAVRIX_BINARY, folder.path()), {"-dj", "http://127.0.0.1:" + QString::number(serverPort)});
        QVERIFY(launcher.waitForStarted());

        QVERIFY2(QTest::qWaitFor([&] { return folder.logLines().contains("process finished with code 1"); }, 180000),
                 qPrintable(folder.logLines().join('\n')));
        // The tail follows the exit line at once, if it is there at all.
        const QString lastLine = "game output | nfsw.exe: ends with code 1 (token [secret])";
        const bool tailLogged = QTest::qWaitFor([&] { return folder.logLines().contains(lastLine); }, 5000);
        const qint64 peakKiB = peakResidentKiB(launcher.processId());
        launcher.kill();
        launcher.waitForFinished();
        qInfo().noquote() << QStringLiteral("Tavrix peak memory (VmHWM) with the game writing %1 MiB to standard error: %2 MiB")
                                 .arg(noisyGameMiB)
                                 .arg(peakKiB / 1024.0, 0, 'f', 1);
        QVERIFY2(peakKiB > 0 && peakKiB < noisyGamePeakBoundKiB, qPrintable(QString::number(peakKiB) + " KiB"));
        QVERIFY(tailLogged);

        const QStringList log = folder.logLines();
        const QStringList header = log.filter("NFSW ## The game's last output (");
        QCOMPARE(header.size(), 1);
        const QStringList output = log.mid(log.indexOf(header[0]) + 1);
        QCOMPARE(output.last(), lastLine);
        QCOMPARE(output.value(output.size() - 2),
                 "game output | nfsw.exe: wrote " + QString::number(noisyGameMiB) + " MiB to standard error");
        int kept = 0;
        for (const QString &line : output) {
            QVERIFY(line.startsWith("game output | "));
            kept += line.size() - int(strlen("game output | ")) + 1;
        }
        QVERIFY2(kept > 60 * 1024 && kept <= 64 * 1024, qPrintable(QString::number(kept)));
        QVERIFY(folder.read("LOG.txt").size() < 128 * 1024);
    }
};

int main(int argc, char **argv)
{
    serverPort = freeLoopbackPort();
    return runWindowTest<TestMainWindowPlayWine>(argc, argv, "http://127.0.0.1:" + QByteArray::number(serverPort));
}
#include "test_mainwindow_play_wine.moc"
