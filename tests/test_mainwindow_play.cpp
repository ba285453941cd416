/*
 * Drives a real MainWindow against a loopback server and a substitute game program, then checks
 * what a click on PLAY leaves behind: the log, the settings, the game folder, the boxes shown and
 * the arguments the game received. A test signs in through startIn(), adjusts the environment,
 * settings or server rules for its case, builds a ScriptedDesktop and a window on it, clicks, and
 * waits for PLAY to be enabled again. The scene and the environment variables are shared by all
 * tests, so whatever a test changes there has to be put back or set anew. The game folder,
 * settings and log belong to a TestFolder that lives for one test function call.
 */
#include "accountclient.h"
#ifndef Q_OS_WIN
#include "descriptorshortage.h"
#include "processlist.h"
#endif
#include "fileutil.h"
#include "launchersettings.h"
#include "mainwindow.h"
#include "playscene.h"
#include "rawreplyserver.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>

#include <JlCompress.h>

#include <memory>

#ifndef Q_OS_WIN
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// The scene member below takes this port when the test object is built, so main() must have chosen
// it before that; until then it is 0.
quint16 serverPort = 0;

} // namespace

// The PLAY button end to end: sign-in, file check, the substitute game and its exit.
class TestMainWindowPlay : public QObject
{
    Q_OBJECT

    PlayScene scene{serverPort, FAKEGAME_BINARY};

    // A signed-in English launcher whose game folder lies in the test folder.
    void startIn(const TestFolder &folder, const QByteArray &extraSettings = "<agree_rules>1</agree_rules>")
    {
        // The environment is process-wide and inherited by the game, so values left by an earlier
        // test are overwritten here. A test that wants another exit code, running time or amount
        // of output must set it after startIn(), or its value is lost.
        scene.signIn(folder, extraSettings);
        qputenv("FAKEGAME_ARGUMENTS_FILE", QFile::encodeName(folder.filePath("arguments.txt")));
        qputenv("FAKEGAME_RUN_MS", "1500");
        qputenv("FAKEGAME_EXIT_CODE", "0");
        qunsetenv("FAKEGAME_STDERR_MB");
    }

    // A file that cannot be opened reads as empty, just like an empty one, so callers check the
    // content before they rely on it.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the event loop until PLAY is enabled, for at most 30 s. It returns true at once if PLAY
    // is enabled already, so it marks the end of an attempt only once the click has disabled the
    // button.
    static bool waitForIdle(MainWindow &window)
    {
        return QTest::qWaitFor([&] { return child(window, "PLAY")->isEnabled(); }, 30000);
    }

private slots:
    void initTestCase()
    {
        // Qt does not register resources by itself when they are linked in from a static library;
        // the macro does so explicitly and has to stand outside any namespace.
        Q_INIT_RESOURCE(resources);
        scene.start();
        // Packed once for the whole run from the same files the server offers singly. A
        // reinstalled track.bin can therefore be compared with PlayScene::gameData just like a
        // repaired one.
        QVERIFY(JlCompress::compressDir(scene.dataPath("files/GameBaseFiles.zip"), scene.dataPath("files/game")));
    }

    void gameStartsOnARepairedFolderWithItsFourArguments()
    {
        TestFolder folder;
        startIn(folder);
        // Gives the file check something to repair, so that the click goes through a download
        // before the game starts.
        QVERIFY(writeFile(folder.filePath("game/GLOBAL/track.bin"), "damaged"));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(child<QStackedWidget>(window, "StatusFrame")->currentIndex(), 0);
        // Taken after the window is built, so boxes from its construction do not count; the
        // comparison after the game's exit then proves that the attempt showed none.
        const QStringList before = desktop.texts();

        child<QAbstractButton>(window, "PLAY")->click();
        // click() comes back only after the check and the start are over, so the running state can
        // be tested straight away, without waiting.
        QVERIFY(!child(window, "PLAY")->isEnabled());
        QCOMPARE(child<QLabel>(window, "launch_status")->text(), QString("The game is running"));
        QVERIFY(child(window, "launch_progress")->isHidden());
        QVERIFY(waitForIdle(window));

        QCOMPARE(folder.read("game/GLOBAL/track.bin"), PlayScene::gameData);
        // The arguments are read back one to a line; skipping empty parts drops the piece after a
        // final newline, which would otherwise count as a fifth argument.
        const QStringList arguments = QString::fromUtf8(folder.read("arguments.txt")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(arguments.size(), 4);
        const QString engine = scene.engineUrl();
        QCOMPARE(arguments[0], QString("VELMORA"));
        QCOMPARE(arguments[1], engine);
        QCOMPARE(arguments[2].size(), 32);
        // toInt() gives 0 for text that is not a number, so this one test rejects both a missing
        // and a non-numeric user id.
        QVERIFY(arguments[3].toInt() > 0);
        const QByteArray log = folder.read("LOG.txt");
        // contains() on a string list compares whole lines, so this also proves that nothing
        // follows the engine address. The two checks on the raw log below make sure that the
        // 32-character token and the arguments after the address appear nowhere in it.
        QVERIFY(folder.logLines().contains("on_PLAY_clicked() | starting the game | " + engine));
        QVERIFY(!log.contains(arguments[2].toLatin1()));
        QVERIFY(!log.contains("starting the game | " + engine.toLatin1() + " "));
        QCOMPARE(desktop.texts(), before);
        QCOMPARE(child<QLabel>(window, "launch_status")->text(), QString());
        // The bar followed the bytes of the repair to the end and is gone once the game has ended.
        QCOMPARE(child<QProgressBar>(window, "launch_progress")->maximum(), 1000);
        QCOMPARE(child<QProgressBar>(window, "launch_progress")->value(), 1000);
        QVERIFY(child(window, "launch_progress")->isHidden());
    }

    // A statistics tick that comes while PLAY waits for a download is left to a later tick: a
    // game server that does not answer can then never hold a download that has ended.
    void statisticsTickDuringAWaitIsLeftToALaterTick()
    {
        TestFolder folder;
        startIn(folder);
        QVERIFY(writeFile(folder.filePath("game/GLOBAL/track.bin"), "damaged"));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(child<QStackedWidget>(window, "StatusFrame")->currentIndex(), 0);
        // The timer is recognised by its interval of 60000 ms alone. Should the window's interval
        // change, or another timer get the same one, this search must change too; the QVERIFY
        // below catches the case of no match.
        QTimer *statistics = nullptr;
        for (QTimer *timer : window.findChildren<QTimer *>()) {
            if (timer->interval() == 60000)
                statistics = timer;
        }
        QVERIFY(statistics);
        // At 100 ms about 25 ticks can fall within the 2.5 s for which the download is held back
        // below, where the normal minute would give none.
        statistics->setInterval(100);
        const QString information = "/quillan-race-core/Engine.svc/GetServerInformation";
        // Counts the requests for the statistics address that the server has recorded; the
        // comparison yields 0 or 1, which is added up.
        auto asked = [&] {
            int count = 0;
            for (const QJsonValue &request : scene.server().requests())
                count += request.toObject().value("path").toString() == information;
            return count;
        };
        const QString refreshed = "Info ## Server stats has been updated.";
        const int refreshesBefore = folder.logLines().count(refreshed);
        int ticksWhilePlaying = 0;
        // Counts only the ticks that come between the log line of the click and its "done" line.
        // Without this count the test could pass although no tick had met the wait at all.
        connect(statistics, &QTimer::timeout, this, [&] {
            const QStringList lines = folder.logLines();
            ticksWhilePlaying += lines.contains("on_PLAY_clicked") && !lines.contains("on_PLAY_clicked() | done");
        });
        scene.server().reset();
        // The file is held for 2500 ms and the statistics answer for 3000 ms. A statistics request
        // sent during the wait would thus still be open when the download ends, which is the
        // situation the tick has to avoid.
        scene.server().rule(QJsonObject{{"path", "/files/game/GLOBAL/track.bin"}, {"delayMs", 2500}});
        scene.server().rule(QJsonObject{{"path", information}, {"delayMs", 3000}});

        // The handler of the player's click runs until the game has been started.
        playerClick(child(window, "PLAY"));
        // Lifts the delays, so that the later ticks awaited at the end of the test get their
        // answers quickly.
        scene.server().reset();
        const QStringList lines = folder.logLines();
        const int played = lines.indexOf("on_PLAY_clicked");
        const int started = lines.indexOf("on_PLAY_clicked() | done");
        QVERIFY(played > 0 && started > played);
        QVERIFY(ticksWhilePlaying > 0);
        // The slice runs from the click's line up to, but not including, the "done" line.
        // Refreshes before or after the attempt are allowed and do not count.
        QCOMPARE(lines.mid(played, started - played).count(refreshed), 0);
        QCOMPARE(folder.read("game/GLOBAL/track.bin"), PlayScene::gameData);
        // The game writes this file in its own process, possibly after the launcher's handler has
        // returned, so its appearance is waited for.
        QTRY_VERIFY(QFile::exists(folder.filePath("arguments.txt")));
        QVERIFY(waitForIdle(window));
        // Two more refreshes than before the click are required, and more than one request at the
        // server: the ticks are put off during the wait, not stopped for good.
        QTRY_VERIFY(folder.logLines().count(refreshed) > refreshesBefore + 1);
        QTRY_VERIFY(asked() > 1);
    }

    void exitCodesGetTheirReaction_data()
    {
        // In each row the game's exit code leads to the kind of box, the start of its text and the
        // MainFrame page afterwards. Page 0 means the view has not moved, and page 1 is Feedback.
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("textStart");
        QTest::addColumn<int>("mainFramePage");
        QTest::newRow("5 asks about the crash") << QByteArray("5") << "question" << "Error:5 | The game was crashed" << 0;
        QTest::newRow("255 hints at the connection") << QByteArray("255") << "information" << "Error:255 | Try disable" << 0;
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
        startIn(folder);
        // Has to follow startIn(), which sets the code to 0.
        qputenv("FAKEGAME_EXIT_CODE", code);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        // Building the window may show boxes of its own, so the count starts here; the exit must
        // add exactly one.
        const int shownBefore = desktop.shown.size();
        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window));
        QCOMPARE(desktop.shown.size(), shownBefore + 1);
        QCOMPARE(desktop.shown.last().kind, kind);
        QVERIFY2(desktop.shown.last().text.startsWith(textStart), qPrintable(desktop.shown.last().text));
        QCOMPARE(child<QStackedWidget>(window, "MainFrame")->currentIndex(), mainFramePage);
        QVERIFY(folder.logLines().contains("process finished with code " + QString(code)));
    }

    void crashCodesOfferTheDownloadPage_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("answer");
        // The code is the Windows status 0xC0000005 read as a signed 32-bit number: 3221225477 -
        // 4294967296 = -1073741819.
        QTest::newRow("access violation, Yes") << -1073741819 << true;
        QTest::newRow("-6, No") << -6 << false;
    }
    void crashCodesOfferTheDownloadPage()
    {
        QFETCH(int, code);
        QFETCH(bool, answer);
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        desktop.answers.enqueue(answer);
        // The handler is called directly, without a game. Negative codes can thus be tested on
        // every platform, though a Unix exit status only carries 0 to 255.
        window.processFinished(code, QProcess::NormalExit);
        QVERIFY(desktop.shown.last().text.startsWith("Error:" + QString::number(code) + " | "));
        QVERIFY(desktop.shown.last().text.endsWith("Open the link where you can download the game?"));
        // The page may be opened only after a Yes; with a No the list of opened links must stay
        // empty.
        QCOMPARE(desktop.openedLinks, answer ? QStringList{"https://get.tavrix.example/"} : QStringList());
        QVERIFY(child(window, "PLAY")->isEnabled());
    }

    // The game's output is read as it comes: the last 64 KiB of a failed game's go to the log,
    // line by line, right after its exit line; a game that ends well leaves no trace there.
    void gameOutputTailGoesToTheLogOnFailure_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<bool>("logged");
        QTest::newRow("failure") << QByteArray("1") << true;
        QTest::newRow("success") << QByteArray("0") << false;
    }
    void gameOutputTailGoesToTheLogOnFailure()
    {
        QFETCH(QByteArray, code);
        QFETCH(bool, logged);
        TestFolder folder;
        startIn(folder);
        // 3 MiB is far more than the 64 KiB that are kept, and also more than a pipe usually
        // holds. A launcher that did not read along would leave the game blocked in its write, and
        // PLAY would not be enabled in time.
        qputenv("FAKEGAME_STDERR_MB", "3");
        qputenv("FAKEGAME_EXIT_CODE", code);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window));
        qunsetenv("FAKEGAME_STDERR_MB");

        const QStringList lines = folder.logLines();
        // indexOf() with a regular expression must match the whole line, hence the ".*" at the
        // end; filter(), used elsewhere, is content with a part of it.
        const int header = lines.indexOf(QRegularExpression("^NFSW ## The game's last output \\(.*"));
        if (!logged) {
            QCOMPARE(header, -1);
            QVERIFY(lines.filter("game output |").isEmpty());
            return;
        }
        QVERIFY2(header > 0, qPrintable(lines.join('\n')));
        QCOMPARE(lines[header - 1], QString("process finished with code 1"));
        // The header names two figures, the bytes kept and the bytes written in all. Both are
        // checked against sizes worked out here.
        const QRegularExpressionMatch figures
            = QRegularExpression("^NFSW ## The game's last output \\((\\d+) of the (\\d+) bytes it wrote\\):$").match(lines[header]);
        QVERIFY2(figures.hasMatch(), qPrintable(lines[header]));
        const QByteArray lastNoise = "\nnfsw.exe: wrote 3 MiB to standard error\n";
        const QByteArray lastWords = "nfsw.exe: ends with code 1 (token " + QByteArray(32, 't') + ")\n";
        // 3145728 bytes of noise, 41 of lastNoise with both its newlines and 68 of lastWords make
        // 3145837. The 32 letters only stand in for the token's length, as the total counts what
        // the game wrote, before masking.
        QCOMPARE(figures.captured(2).toLongLong(), 3 * 1024 * 1024 + lastNoise.size() + lastWords.size());
        const int kept = figures.captured(1).toInt();
        // The tail starts at a whole line, so it falls short of 65536 bytes by the rest of the
        // line that was cut. A noise line takes 69 bytes with its newline, so the loss stays below
        // 100.
        QVERIFY2(kept > 64 * 1024 - 100 && kept <= 64 * 1024, qPrintable(lines[header]));
        QStringList output;
        // Collects the unbroken run of output lines that follows the header, and stops at the
        // first line of another kind.
        for (int i = header + 1; i < lines.size() && lines[i].startsWith("game output | "); ++i)
            output << lines[i].mid(int(strlen("game output | ")));
        // The checks below reach back to the third line from the end and need at least one whole
        // noise line before it.
        QVERIFY(output.size() > 3);
        // The token the game names is masked, as in every log line.
        QCOMPARE(output.mid(output.size() - 2),
                 (QStringList{"nfsw.exe: wrote 3 MiB to standard error", "nfsw.exe: ends with code 1 (token [secret])"}));
        // The line the tail's start cut is left out, and so are empty ones; the game's own end
        // of its noise may cut the last noise line.
        const QRegularExpression noiseLine("^fixme:nfsw:noise line \\d{9} of the substitute game's diagnostics$");
        // Stops ahead of the last three lines: the noise line that may be cut, which is only
        // checked for its start below, and the two closing lines checked above.
        for (int i = 0; i < output.size() - 3; ++i)
            QVERIFY2(noiseLine.match(output[i]).hasMatch(), qPrintable(output[i]));
        QVERIFY(output[output.size() - 3].startsWith("fixme:"));
        // Adds the logged lines up again to compare them with the figure in the header. The last
        // line is counted from lastWords, because its masked form in the log is shorter than what
        // the game wrote.
        int bytes = lastWords.size();
        for (const QString &line : output.mid(0, output.size() - 1))
            bytes += line.size() + 1;
        // lastNoise begins with a newline. If the noise stopped in the middle of a line, this
        // newline ends that line and the sums agree; if it stopped right at a line's end, it makes
        // an empty line that is not logged, and the sum is one byte smaller.
        QVERIFY2(bytes == kept || bytes == kept - 1, qPrintable(QString::number(bytes)));
        // The first noise line lies almost 3 MiB before the end, so it must have been dropped.
        QVERIFY(lines.filter("noise line 000000001 ").isEmpty());
    }

#ifndef Q_OS_WIN
    void gameEndedBySignalIsToldByName()
    {
        TestFolder folder;
        startIn(folder);
        // The test ends the game itself, by a signal, so the 1500 ms from startIn() must not
        // apply.
        qunsetenv("FAKEGAME_RUN_MS");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        child<QAbstractButton>(window, "PLAY")->click();
        // The arguments file shows that the game program itself is running by now, so that its
        // process can be looked up by the program's path.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(folder.filePath("arguments.txt")); }, 30000));
        const qint64 game = processStartedAs(folder.filePath("game/nfsw.exe"));
        // This check also protects the test run: kill() with 0 would signal the whole process
        // group of the test, and with -1 every process it may reach.
        QVERIFY(game > 0);
        QCOMPARE(::kill(pid_t(game), SIGSEGV), 0);
        QVERIFY(waitForIdle(window));
        const QStringList lines = folder.logLines();
        QVERIFY2(lines.contains("process finished with signal SIGSEGV"), qPrintable(lines.join('\n')));
        // The signal line takes the place of the exit code line; the two must not both appear.
        QVERIFY(lines.filter("process finished with code").isEmpty());
        QCOMPARE(desktop.shown.last().text,
                 QString("The game was ended by the system signal SIGSEGV.\nPress PLAY to start it again; if this keeps "
                         "happening, send the LOG.txt file (in the launcher folder) to the Server Staff."));
        QCOMPARE(child<QStackedWidget>(window, "MainFrame")->currentIndex(), 1);
    }
#endif

    void refusedAccountIsForgottenAtPlayTime()
    {
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        // The window has already signed in with the right password. Only the stored digest is
        // changed now, so the refusal can come no earlier than the sign-in that PLAY makes.
        updateSettingsLauncher("pass", passwordDigest("an old password"));
        child<QAbstractButton>(window, "PLAY")->click();
        // There is no wait here: the refusal is dealt with before click() returns. Page 2 replaces
        // page 0, which a signed-in window shows.
        QCOMPARE(child<QStackedWidget>(window, "StatusFrame")->currentIndex(), 2);
        QVERIFY(child(window, "PLAY")->isEnabled());
        QCOMPARE(getSettingsLauncher("login"), QString());
        QCOMPARE(getSettingsLauncher("pass"), QString());
        // Looks at the file itself, so that a login cleared only in memory would not pass.
        QVERIFY(folder.read("settings.xml").contains("<login></login>"));
        QVERIFY(!QFile::exists(folder.filePath("arguments.txt")));
    }

    void rulesPromptDecidesWhetherTheClickGoesOn_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::newRow("ticked") << true;
        QTest::newRow("closed without ticking") << false;
    }
    void rulesPromptDecidesWhetherTheClickGoesOn()
    {
        QFETCH(bool, tick);
        TestFolder folder;
        startIn(folder, "<agree_rules>0</agree_rules>");
        ScriptedDesktop desktop;
        if (tick)
            desktop.rulesClicks = {true};
        MainWindow window(&desktop);
        child<QAbstractButton>(window, "PLAY")->click();
        // Without the tick PLAY is enabled as soon as click() returns, so this passes at once;
        // with it, the wait lasts until the game has ended.
        QVERIFY(waitForIdle(window));
        // Holds for both rows: after the tick the game starts and ends without a further box.
        QCOMPARE(desktop.shown.last().kind, QString("rules"));
        QCOMPARE(QFile::exists(folder.filePath("arguments.txt")), tick);
        QCOMPARE(folder.logLines().contains("on_PLAY_clicked"), tick);
    }

    // However the system refuses the game, the attempt ends, and no supervision outlives it.
    void gameThatCannotStartEndsTheAttempt_data()
    {
        QTest::addColumn<QString>("fault");
#ifdef Q_OS_WIN
        QTest::newRow("not a program: refused inside start()") << "not a program";
#else
        // On Unix QProcess starts a child process first, and the refusal to execute the file is
        // reported only after start() has returned. Without descriptors, as in the next row, its
        // pipes cannot be made, and it fails within start(). The launcher has to end the attempt
        // on both paths.
        QTest::newRow("not executable: refused after start()") << "not executable";
        QTest::newRow("no descriptors left: refused inside start()") << "no descriptors";
#endif
    }
    void gameThatCannotStartEndsTheAttempt()
    {
        QFETCH(QString, fault);
        TestFolder folder;
        startIn(folder);
        // The usual server figures. They are set again after the attempt, because the server is
        // shared and a switched-off file check would carry over into later tests.
        const QJsonObject figures{{"onlineNumber", 12}, {"maxOnlinePlayers", 100}};
        if (fault == "not a program") {
            // The file check would repair the program: the server turns it off.
            QJsonObject noCheck = figures;
            noCheck.insert("qemoAllow", false);
            scene.server().setServerInfo(noCheck);
            folder.write("game/nfsw.exe", "MZ, but damaged");
        }
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        // Taking away the right to execute leaves the content as it is, so the failure comes from
        // the start and not from a damaged file.
        if (fault == "not executable")
            QFile::setPermissions(folder.filePath("game/nfsw.exe"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#ifndef Q_OS_WIN
        // Declared outside the condition so that the shortage lasts through the click. The two log
        // lines passed to it bound the time in which descriptors are scarce: from just before the
        // start to the end of the handler.
        std::unique_ptr<DescriptorShortage> shortage;
        if (fault == "no descriptors")
            shortage = std::make_unique<DescriptorShortage>("on_PLAY_clicked() | starting the game",
                                                            "on_PLAY_clicked() | done");
#endif
        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window));
#ifndef Q_OS_WIN
        // Makes sure that the shortage really came about; otherwise the row would test an ordinary
        // start. It is then released before the log is read.
        QVERIFY(!shortage || shortage->happened());
        shortage.reset();
#endif
        scene.server().setServerInfo(figures);
        QVERIFY(!desktop.shown.isEmpty());
        // A damaged program is told apart before anything starts; the others fail in the start.
        const bool damaged = fault == "not a program";
        QVERIFY2(desktop.shown.last().text.startsWith(damaged ? "The game program " : "The game could not be started."),
                 qPrintable(desktop.shown.last().text));
        QCOMPARE(child<QLabel>(window, "launch_status")->text(), QString());
        // Exactly one line is expected: a refusal that was handled both inside start() and by a
        // later signal would log two.
        QCOMPARE(folder.logLines()
                     .filter(damaged ? "NFSW !! The game program is not a Windows program: " : "NFSW !! The game could not be started: ")
                     .size(),
                 1);
        // The first supervision tick would come 10 s after the start.
        QTest::qWait(10500);
        QCOMPARE(folder.logLines().filter("change name window"), QStringList());
        QVERIFY(child<QAbstractButton>(window, "PLAY")->isEnabled());
    }

    void reinstallRequestFollowsThePlayersAnswers_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<bool>("install");
        QTest::addColumn<bool>("chooseFolder");
        QTest::addColumn<QString>("lastMessage");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("gameStarted");
        // The request column tells what is left of the reinstall setting: a No or a completed
        // installation clears it to "0", while a cancelled dialog or a failed download keeps "1",
        // so that the player is asked again next time.
        QTest::newRow("No") << QByteArray("/files/GameBaseFiles.zip") << false << false << "" << "0" << false;
        QTest::newRow("folder dialog cancelled") << QByteArray("/files/GameBaseFiles.zip") << true << false
                                                 << "You did not select a folder to install the game files in." << "1"
                                                 << false;
        QTest::newRow("archive missing") << QByteArray("/files/NoSuchArchive.zip") << true << true
                                         << "File download error: " << "1" << false;
        QTest::newRow("installed and started") << QByteArray("/files/GameBaseFiles.zip") << true << true << "" << "0"
                                               << true;
    }
    void reinstallRequestFollowsThePlayersAnswers()
    {
        QFETCH(QByteArray, archive);
        QFETCH(bool, install);
        QFETCH(bool, chooseFolder);
        QFETCH(QString, lastMessage);
        QFETCH(QString, request);
        QFETCH(bool, gameStarted);
        TestFolder folder;
        startIn(folder, "<agree_rules>1</agree_rules><reinstall_base_game>1</reinstall_base_game>");
        // The archive link has to be published before the window is built and is withdrawn right
        // after. The window goes on with what it has read, and a check that fails further down
        // leaves no link behind for other tests.
        scene.publish(archive);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        scene.publish();
        const int shownBefore = desktop.shown.size();
        desktop.answers.enqueue(install);
        // In the cancelled row no folder is queued, so the folder dialog has no choice to return.
        if (chooseFolder) {
            QDir().mkpath(folder.filePath("installed"));
            desktop.folderAnswers.enqueue(folder.filePath("installed"));
        }
        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window));
        QVERIFY(desktop.shown.size() > shownBefore);
        QCOMPARE(desktop.shown[shownBefore].kind, QString("question"));
        if (!lastMessage.isEmpty())
            QVERIFY2(desktop.shown.last().text.startsWith(lastMessage), qPrintable(desktop.shown.last().text));
        QCOMPARE(getSettingsLauncher("reinstall_base_game"), request);
        QCOMPARE(child<QCheckBox>(window, "reinstall_check")->isChecked(), request == "1");
        QCOMPARE(QFile::exists(folder.filePath("arguments.txt")), gameStarted);
        if (gameStarted) {
            // The launcher must now point to the new copy and no longer to the game folder that
            // startIn() set up.
            QCOMPARE(getSettingsLauncher("path_to_game"), folder.filePath("installed/nfsw.exe"));
            QCOMPARE(folder.read("installed/GLOBAL/track.bin"), PlayScene::gameData);
        }
        // A failed download is followed by the unpacking's own failure; it must reach this
        // row's desktop, not a dead one.
        QVERIFY(QTest::qWaitFor([&] {
            // Each unpacking that was started needs its closing line, whether finished or failed.
            // Rows without an unpacking compare 0 with 0 and pass at once.
            const QStringList lines = folder.logLines();
            return lines.filter(" archive unpacking started.").size()
                   == lines.filter(QRegularExpression(" archive unpacking (finished|failed)\\.$")).size();
        }));
    }

    // A manifest that never arrives whole or is no manifest, or a file host that answers with an
    // error, ends the attempt with a box that sends the player to the server's staff, not to
    // the game folder; only a folder that cannot be written is blamed on the folder. Each has
    // its log line, and the game does not start.
    void failedCheckTellsWhomToTurnTo_data()
    {
        // "logged" is a part of the expected log line and "box" the start of the message to the
        // player.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("box");
        const QString serverFault = "The game files could not be checked against the server's list.";
        QTest::newRow("missing (404)") << "missing" << "FileChecker !! The manifest could not be fetched" << serverFault;
        QTest::newRow("empty") << "empty" << "FileChecker !! The manifest was refused: its header is not" << serverFault;
        QTest::newRow("maintenance page (200)")
            << "html" << "FileChecker !! The manifest was refused: its header is not" << serverFault;
        QTest::newRow("redirect") << "redirect" << "FileChecker !! The manifest could not be fetched" << serverFault;
        QTest::newRow("file host 503") << "file 503" << "' was not received: the file host answered with an error or not at all"
                                       << serverFault;
        QTest::newRow("folder cannot be written") << "folder" << "' не удается удалить. FAILED"
                                                  << "An error occurred while checking files.\nThe specified game folder";
        QTest::newRow("cut short") << "cut" << "FileChecker !! The manifest ends after 1 of its 2 records"
                                   << "The server's list of game files arrived incomplete: it ends after 1 of its 2 files";
    }
    void failedCheckTellsWhomToTurnTo()
    {
        QFETCH(QString, fault);
        QFETCH(QString, logged);
        QFETCH(QString, box);
        const QString manifestPath = scene.dataPath("files/manifest.bin");
        // The scene's files serve all tests, so the intact manifest is kept here and written back
        // after the attempt.
        const QByteArray manifest = contents(manifestPath);
        QVERIFY(!manifest.isEmpty());
        // Declared at this level because the server must go on answering until the click has been
        // dealt with.
        std::unique_ptr<RawReplyServer> redirecting;
        if (fault == "missing") {
            QVERIFY(QFile::remove(manifestPath));
        } else if (fault == "empty") {
            QVERIFY(writeFile(manifestPath, QByteArray()));
        } else if (fault == "html") {
            QVERIFY(writeFile(manifestPath, "<html><body><h1>Down for maintenance</h1></body></html>"));
        } else if (fault == "file 503") {
            scene.server().reset();
            scene.server().rule({{"path", "/files/game/GLOBAL/track.bin"}, {"status", 503}});
        } else if (fault == "cut") {
            // The first record (the game program) and half of the second.
            QVERIFY(writeFile(manifestPath, manifest.left(manifest.size() - 40)));
        } else if (fault == "redirect") {
            // The body is the complete, valid manifest, and its length is right as well. A
            // launcher that ignored the 302 and used the body would find nothing wrong, so the row
            // fails unless the status itself is respected.
            redirecting = std::make_unique<RawReplyServer>(
                "HTTP/1.1 302 Found\r\nLocation: " + scene.engineUrl().toUtf8()
                + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                + QByteArray::number(manifest.size()) + "\r\nConnection: close\r\n\r\n" + manifest);
            QByteArray serverIp = contents(scene.dataPath("content/server_ip.xml"));
            const QByteArray published = "http://127.0.0.1:" + QByteArray::number(serverPort) + "/files/manifest.bin";
            // replace() does nothing when the text is not found. Without this check the launcher
            // would fetch the good manifest and the row would fail for a misleading reason.
            QVERIFY(serverIp.contains(published));
            QVERIFY(writeFile(scene.dataPath("content/server_ip.xml"),
                              serverIp.replace(published, redirecting->url().toUtf8() + "/files/manifest.bin")));
        }
        TestFolder folder;
        startIn(folder);
        const QString damaged = folder.filePath("game/GLOBAL/track.bin");
        // The check has to replace this file, which means deleting it and asking the file host for
        // it; the "folder" and "file 503" rows depend on that.
        QVERIFY(writeFile(damaged, "damaged"));
#ifndef Q_OS_WIN
        // Root may delete anything in a writable folder, but not an immutable file.
        const QString lock = geteuid() == 0 ? QString("chattr +i '%1'").arg(damaged)
                                            : QString("chmod a-w '%1'").arg(folder.filePath("game/GLOBAL"));
        // On Unix the right to delete a file belongs to its directory, so the directory loses
        // write permission, not the file. Root is not bound by permissions and needs the immutable
        // flag instead.
        const QString unlock = geteuid() == 0 ? QString("chattr -i '%1'").arg(damaged)
                                              : QString("chmod u+w '%1'").arg(folder.filePath("game/GLOBAL"));
        if (fault == "folder" && QProcess::execute("sh", {"-c", lock}) != 0)
            QSKIP("this file system cannot keep a file from being deleted");
#else
        // A file that another program holds open cannot be deleted on Windows.
        QFile holder(damaged);
        if (fault == "folder")
            QVERIFY(holder.open(QIODevice::ReadOnly));
#endif
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        const int boxesBefore = desktop.shown.size();
        child<QAbstractButton>(window, "PLAY")->click();
        QVERIFY(waitForIdle(window));
#ifndef Q_OS_WIN
        // Unlocked before the first check that could leave the function, as a locked file would
        // also keep the test folder from being removed.
        if (fault == "folder")
            QProcess::execute("sh", {"-c", unlock});
#else
        holder.close();
#endif
        // Put back ahead of the comparisons: a failed one returns at once, and the next row would
        // then start from a spoiled manifest.
        QVERIFY(writeFile(manifestPath, manifest));
        scene.publish();
        if (fault == "file 503") {
            // Asked once, ahead of its record or at it, never again.
            int asked = 0;
            // Counted before reset(), while the requests of this attempt are still on record.
            for (const QJsonValue &request : scene.server().requests())
                asked += request.toObject().value("path").toString() == "/files/game/GLOBAL/track.bin";
            scene.server().reset();
            QCOMPARE(asked, 1);
            QCOMPARE(folder.logLines().filter(QRegularExpression("^Network !! .*/files/game/GLOBAL/track.bin answered 503 ")).size(), 1);
        }

        QCOMPARE(desktop.shown.size(), boxesBefore + 1);
        const QString shown = desktop.shown.last().text;
        QVERIFY2(shown.startsWith(box), qPrintable(shown));
        // Only the folder's own fault is put down to the folder.
        QCOMPARE(shown.contains("overwritten"), fault == "folder");
        const QStringList lines = folder.logLines();
        QVERIFY2(!lines.filter(asLogged(logged)).isEmpty(), qPrintable(lines.join('\n')));
        // A failed check must not log its normal end, and the launcher must not reach the start of
        // the game; the absent arguments file confirms it from the game's side.
        QVERIFY(lines.filter("FileChecker | end").isEmpty());
        QVERIFY(lines.filter("starting the game").isEmpty());
        QVERIFY(!QFile::exists(folder.filePath("arguments.txt")));
        QCOMPARE(child<QLabel>(window, "launch_status")->text(), QString());
    }

    void reinstallRequestWithoutArchiveLinkIsSwitchedOff()
    {
        TestFolder folder;
        startIn(folder, "<agree_rules>1</agree_rules><reinstall_base_game>1</reinstall_base_game>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(child<QCheckBox>(window, "reinstall_check")->isChecked());
        child<QAbstractButton>(window, "PLAY")->click();
        // No archive was published, so the request cannot be met. The box, the cleared checkbox
        // and the stored "0" are all in place when click() returns, hence no wait.
        QVERIFY(desktop.shown.last().text.startsWith("Auto-install of the base game is unavailable"));
        QVERIFY(!child<QCheckBox>(window, "reinstall_check")->isChecked());
        QCOMPARE(getSettingsLauncher("reinstall_base_game"), QString("0"));
        QVERIFY(child(window, "PLAY")->isEnabled());
    }
};

int main(int argc, char **argv)
{
    // The port must be set before runWindowTest() is called with the test class, whose scene reads
    // it; the same port goes into the address handed over here, so both sides mean one server.
    serverPort = freeLoopbackPort();
    return runWindowTest<TestMainWindowPlay>(argc, argv, "http://127.0.0.1:" + QByteArray::number(serverPort));
}
#include "test_mainwindow_play.moc"
