// PLAY on Linux with the Windows game: the Win32 substitute game started by the launcher
// through the real Wine, in a prefix of the case's own, under the test suite's X display.
#include "gamestartcheck.h"
#include "mainwindow.h"
#include "memorybound.h"
#include "playscene.h"
#include "processlist.h"
#include "scopedvariable.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"
#include "winechoice_linux.h"
#include "winesession.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>

namespace {

quint16 serverPort = 0;
const QString realWine = "/usr/bin/wine";
// The 32-bit loader of Debian's wine32:i386; without it, wine runs 64-bit programs only.
const QString wine32Loader = "/usr/lib/wine/wine";

// The launcher with its window and a message box takes about 105 MiB here; keeping the whole
// output of the noisy game took it to about 310 MiB.
constexpr qint64 noisyGamePeakBoundKiB = residentMemoryBound(160 * 1024);
constexpr int noisyGameMiB = 200;

// A Wine program that notes how it started the game (not the launcher's helper), then runs the real one.
void makeRecordingWine(const QString &path, const QString &record, const QString &real)
{
    QVERIFY(writeFile(path,
                      "#!/bin/sh\n"
                      "case \"$1\" in *nfsw.exe)\n"
                      "{ echo \"WINEPREFIX=$WINEPREFIX\"; echo \"WINEDEBUG=${WINEDEBUG-(unset)}\"; echo \"PWD=$(pwd)\";\n"
                      "  for argument in \"$@\"; do echo \"ARG=$argument\"; done; } > '"
                          + record.toUtf8() + "';;\nesac\nexec '" + real.toUtf8() + "' \"$@\"\n",
                      true));
}

QStringList lines(const QByteArray &text)
{
    return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}

// While it lives, a file of the system is hidden from this test and the programs it starts, as
// on a machine where it is not installed: an empty device is bound over it in a mount namespace
// of the test's own, so nothing changes for the rest of the machine.
class HiddenSystemFile
{
public:
    explicit HiddenSystemFile(const QString &path)
        : path(QFile::encodeName(path))
    {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            problem = QStringLiteral("no mount namespace of its own (needs root): ") + qt_error_string();
        else if (::mount("/dev/null", this->path.constData(), nullptr, MS_BIND, nullptr) != 0)
            problem = QStringLiteral("cannot hide %1: %2").arg(path, qt_error_string());
    }
    ~HiddenSystemFile() { reveal(); }
    void reveal()
    {
        if (problem.isEmpty() && !revealed)
            ::umount(path.constData());
        revealed = true;
    }

    QString problem;

private:
    QByteArray path;
    bool revealed = false;
};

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
        // The game is 32-bit: so is the helper that probes Wine and looks at its window.
        qputenv("TAVRIX_GAMEWINDOW_HELPER", TAVRIX_GAMEWINDOW_HELPER);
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
        QTest::newRow("wine on the search path") << "@/bin/wine" << realWine << false << "" << "fixme-all";
        QTest::newRow("wine64 when there is no wine") << "@/bin/wine64" << realWine << false << "" << "fixme-all";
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
                                                   << english << "Install Wine (Debian and Ubuntu: sudo apt-get install wine)";
        QTest::newRow("TAVRIX_WINE names no program on the search path")
            << QByteArray("en") << "wine-of-nowhere" << false << "wine-of-nowhere" << english
            << "Install Wine (Debian and Ubuntu: sudo apt-get install wine)";
        QTest::newRow("no Wine on the search path, in Russian")
            << QByteArray("ru") << "" << true << "wine"
            << "Игра — программа для Windows, а Wine, который запускает её в Linux, не найден: "
            << "Установите Wine (Debian и Ubuntu: sudo apt-get install wine)";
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

    // The real game's kind: a 32-bit program, checked before any other work, started,
    // supervised (its title changed as the game sees it) and ended; in the player's prefix and
    // in a prefix of the game's own that the launcher makes.
    void thirtyTwoBitGameIsCheckedSupervisedAndEnded_data()
    {
        QTest::addColumn<bool>("ownPrefix");
        QTest::newRow("the player's prefix") << false;
        QTest::newRow("the game's own prefix, made by the launcher") << true;
    }
    void thirtyTwoBitGameIsCheckedSupervisedAndEnded()
    {
        QFETCH(bool, ownPrefix);
        TestFolder folder;
        WineSession prefix;
        startIn(folder);
        QString error;
        QVERIFY2(saveWineChoice({QString(), ownPrefix}, error), qPrintable(error));
        // The player's usual prefix is another folder when the game has its own.
        ScopedVariable usualPrefix("WINEPREFIX", ownPrefix ? QFile::encodeName(folder.filePath("usual-prefix"))
                                                           : qgetenv("WINEPREFIX"));
        if (!ownPrefix)
            QCOMPARE(prefix.copyTemplate(), QString());
        qputenv("FAKEGAME_RUN_MS", "25000");
        qputenv("FAKEGAME_TITLE_FILE", WineSession::windowsPath(folder.filePath("title.txt")).toUtf8());
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        const QStringList before = desktop.texts();

        QElapsedTimer sincePlay;
        sincePlay.start();
        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(folder.filePath("arguments.txt")); }, 240000));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(folder.filePath("title.txt")); }, 30000));
        qInfo("PLAY to the 32-bit game's window: %lld ms", sincePlay.elapsed());
        QVERIFY2(QTest::qWaitFor([&] { return folder.logLines().contains("change name window | ok"); }, 40000),
                 qPrintable(folder.logLines().join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(folder.read("title.txt"))
                                     .contains(QRegularExpression("^Need for Speed World [A-Za-z0-9]{12}\n$")),
                                 5000);
        QVERIFY(waitForIdle(window, 60000));

        const QStringList log = folder.logLines();
        const QStringList checked = log.filter(QRegularExpression("^NFSW ## Wine checked for a 32-bit game in \\d+ ms: code 0$"));
        QCOMPARE(checked.size(), 1);
        // Checked before the sign-in and the file check.
        QVERIFY(log.indexOf(checked[0]) < log.indexOf(log.filter("FileChecker").value(0)));
        QVERIFY(log.filter("process finished").isEmpty());
        QCOMPARE(desktop.texts(), before);
        QCOMPARE(child<QLabel>(window, "launch_status")->text(), QString());
        const QString gamePrefix = ownPrefix ? ownWinePrefix() : folder.filePath("wineprefix");
        QVERIFY(QFileInfo(gamePrefix + "/system.reg").isFile());
        QVERIFY(!QFileInfo::exists(folder.filePath("usual-prefix")));

        // A second PLAY with the same Wine and prefix is not checked again.
        qputenv("FAKEGAME_RUN_MS", "1500");
        QFile::remove(folder.filePath("arguments.txt"));
        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(folder.filePath("arguments.txt")); }, 60000));
        QVERIFY(waitForIdle(window, 60000));
        QCOMPARE(folder.logLines().filter("NFSW ## Wine checked").size(), 1);
    }

    // A machine without Wine's 32-bit part, as Debian's wine leaves it: the 32-bit game is not
    // started, the player is told what to install, before any other work; a 64-bit game starts.
    void withoutWine32TheGameIsNotStarted_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("textStart");
        QTest::newRow("English") << QByteArray("en") << "The game is a 32-bit Windows program, and /usr/bin/wine cannot run 32-bit programs";
        QTest::newRow("Russian") << QByteArray("ru") << "Игра — 32-битная программа для Windows, а /usr/bin/wine не может запускать 32-битные программы";
    }
    void withoutWine32TheGameIsNotStarted()
    {
        QFETCH(QByteArray, language);
        QFETCH(QString, textStart);
        TestFolder folder;
        WineSession prefix;
        QCOMPARE(prefix.copyTemplate(), QString());
        startIn(folder, language);
        HiddenSystemFile noWine32(wine32Loader);
        QVERIFY2(noWine32.problem.isEmpty(), qPrintable(noWine32.problem));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        const int shownBefore = desktop.shown.size();

        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window, 60000));

        QCOMPARE(desktop.shown.size(), shownBefore + 1);
        const QString text = desktop.shown.last().text;
        QVERIFY2(text.startsWith(textStart), qPrintable(text));
        QVERIFY(text.contains("sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install wine32:i386"));
        QVERIFY(text.contains("sudo dnf install wine-core.i686"));
        QVERIFY(text.contains("[multilib]"));
        const QStringList log = folder.logLines();
        QVERIFY2(log.contains("NFSW !! /usr/bin/wine cannot run 32-bit programs: Wine's 32-bit part is missing (Debian "
                              "and Ubuntu: dpkg --add-architecture i386; apt-get update; apt-get install wine32:i386. "
                              "Fedora: dnf install wine-core.i686. Arch: enable multilib, pacman -Syu wine)"),
                 qPrintable(log.join('\n')));
        // Debian's hint reaches the log, since Wine's diagnostics are not all off.
        QVERIFY(log.contains("wine output | it looks like wine32 is missing, you should install it."));
        QVERIFY(log.filter("FileChecker").isEmpty());
        QVERIFY(log.filter("starting the game").isEmpty());
        QVERIFY(!QFile::exists(folder.filePath("arguments.txt")));
        QVERIFY(child(window, "PLAY")->isEnabled());
        QCOMPARE(child<QLabel>(window, "launch_status")->text(), QString());
        // Nothing of the failed check is remembered.
        QVERIFY(!QFile::exists(folder.filePath("wine-checked.txt")));
    }

    // Both kinds in one case: the 64-bit substitute game passes the same check without the
    // 32-bit loader, through the 64-bit probe.
    void sixtyFourBitGameNeedsNoWine32()
    {
        TestFolder folder;
        WineSession prefix;
        QCOMPARE(prefix.copyTemplate(), QString());
        startIn(folder);
        HiddenSystemFile noWine32(wine32Loader);
        QVERIFY2(noWine32.problem.isEmpty(), qPrintable(noWine32.problem));
        const GameStartCheck check32 = checkGameStart(folder.filePath("game/nfsw.exe"), [](GameStartWork) {});
        QCOMPARE(int(check32.problem), int(GameStartCheck::WineLacksKind));
        // The window helper of the other kind probes the 64-bit game.
        ScopedVariable helper("TAVRIX_GAMEWINDOW_HELPER", TAVRIX_GAMEWINDOW_HELPER64);
        const QString game = folder.filePath("game64/nfsw.exe");
        QVERIFY(QDir().mkpath(folder.filePath("game64")) && QFile::copy(WIN64_FAKEGAME_BINARY, game));
        const GameStartCheck check = checkGameStart(game, [](GameStartWork) {});
        QVERIFY2(check.problem == GameStartCheck::Ready, qPrintable(check.detail));
        QCOMPARE(int(check.command.kind), int(ProgramKind::WindowsX86_64));
    }

    // A prefix first made while Wine had only its 64-bit part answers "could not load
    // kernel32.dll" once the 32-bit part is there; the launcher offers to bring it up to date.
    void staleprefixIsUpdatedWhenThePlayerAgrees()
    {
        TestFolder folder;
        WineSession prefix;
        {
            HiddenSystemFile noWine32(wine32Loader);
            QVERIFY2(noWine32.problem.isEmpty(), qPrintable(noWine32.problem));
            QCOMPARE(prefix.boot(), QString());
        }
        startIn(folder);
        ScriptedDesktop desktop;
        desktop.answers << false << true;
        MainWindow window(&desktop);
        const int shownBefore = desktop.shown.size();
        const QString question = "The Wine prefix " + folder.filePath("wineprefix")
                                 + " was made before this Wine could run 32-bit programs";

        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window, 60000));
        QCOMPARE(desktop.shown.size(), shownBefore + 1);
        QCOMPARE(desktop.shown.last().kind, QString("question"));
        QVERIFY2(desktop.shown.last().text.startsWith(question), qPrintable(desktop.shown.last().text));
        QStringList log = folder.logLines();
        QVERIFY(log.contains("wine output | wine: could not load kernel32.dll, status c0000135"));
        QVERIFY(log.contains("NFSW ## The Wine prefix is left as it is"));
        QVERIFY(log.filter("starting the game").isEmpty());

        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(folder.filePath("arguments.txt")); }, 240000),
                 qPrintable(desktop.texts().join('\n')));
        QVERIFY(waitForIdle(window, 60000));
        QCOMPARE(desktop.shown.size(), shownBefore + 2);
        log = folder.logLines();
        QVERIFY2(log.contains("NFSW ## The Wine prefix '" + folder.filePath("wineprefix") + "' is up to date"),
                 qPrintable(log.join('\n')));
        QVERIFY(log.filter("process finished").isEmpty());
    }

    // A game that ends at once, before any window, whatever its code: the player sees Wine's
    // and the game's last words.
    void gameThatEndsAtOnceIsReported_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("boxes");
        QTest::newRow("code 0") << QByteArray("0") << 1;
        QTest::newRow("code 1, then the plain report") << QByteArray("1") << 2;
    }
    void gameThatEndsAtOnceIsReported()
    {
        QFETCH(QByteArray, code);
        QFETCH(int, boxes);
        TestFolder folder;
        WineSession prefix;
        QCOMPARE(prefix.copyTemplate(), QString());
        startIn(folder);
        qputenv("FAKEGAME_EXIT_CODE", code);
        ScopedVariable noWindow("FAKEGAME_NO_WINDOW", "1");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        const int shownBefore = desktop.shown.size();
        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window));

        QCOMPARE(desktop.shown.size(), shownBefore + boxes);
        const QString text = desktop.shown.at(shownBefore).text;
        QVERIFY2(QRegularExpression("^The game ended \\d+\\.\\d s after it started, without showing its window \\(exit: "
                                    + code + "\\)\\. Its last words:\n")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY(text.contains("nfsw.exe: cannot start, no window (code " + code + ")"));
        const QStringList log = folder.logLines();
        QVERIFY(!log.filter(QRegularExpression("^NFSW !! The game ended \\d+\\.\\d s after its start without showing "
                                               "its window \\(exit: " + code + "\\)$"))
                     .isEmpty());
        QCOMPARE(log.filter("NFSW ## The game's last output").size(), 1);
        QVERIFY(log.contains("game output | nfsw.exe: cannot start, no window (code " + code + ")"));
    }
};

int main(int argc, char **argv)
{
    serverPort = freeLoopbackPort();
    return runWindowTest<TestMainWindowPlayWine>(argc, argv, "http://127.0.0.1:" + QByteArray::number(serverPort));
}
#include "test_mainwindow_play_wine.moc"
