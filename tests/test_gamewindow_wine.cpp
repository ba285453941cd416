/*
 * Exercises GameWindow for a game run by Wine, and the helper program behind it, over two paths.
 * One group of tests makes a prefix, starts the substitute game in it and goes through
 * GameWindow::of with that Wine command; the request tests leave GameWindow out and talk to one
 * helper process in lines of text through answerTo. That process is started by the first answerTo
 * call and stays up until the last test closes its input, so the order of the slots matters. The
 * environment variable TAVRIX_GAMEWINDOW_HELPER, set before the first test, holds the helper's
 * path.
 */
#include "fakegameprocess.h"
#include "gameprocess.h"
#include "gamewindow.h"
#include "testfolder.h"
#include "winegame.h"
#include "winesession.h"
#include "x11windows.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

// The Linux launcher's view of a game that Wine runs: the window helper in the game's prefix,
// against the Win32 substitute game and the real Wine.
namespace {

const QString gameName = QStringLiteral("nfsw.exe");
const QString frameClass = QStringLiteral("GameFrame");
const QString whyLine = QStringLiteral("Anticheat !! The game's window cannot be looked at under Wine: ");

QStringList whyLines(const TestFolder &folder)
{
    return folder.logLines().filter(QRegularExpression("^" + QRegularExpression::escape(whyLine)));
}

} // namespace

class TestGameWindowWine : public QObject
{
    Q_OBJECT

    // One helper for all the request cases, in a prefix of its own.
    std::unique_ptr<TestFolder> helperFolder;
    std::unique_ptr<WineGame> helperWine;
    QProcess helper;

    // Sends one request and returns one answer line without its line end. The first call also sets
    // up the prefix and starts the helper; if the prefix cannot be made, the problem text comes
    // back as the answer and then shows up in the failed comparison.
    QByteArray answerTo(const QByteArray &request)
    {
        if (!helperFolder) {
            helperFolder = std::make_unique<TestFolder>();
            helperWine = std::make_unique<WineGame>();
            const QString problem = helperWine->makePrefix();
            if (!problem.isEmpty())
                return problem.toUtf8();
            const GameCommand command = gameCommand(WIN32_FAKEGAME_BINARY, FakeGameProcess::standardArguments());
            helper.setProcessEnvironment(command.environment);
            helper.start(command.wineProgram, {TAVRIX_GAMEWINDOW_HELPER});
        }
        helper.write(request + '\n');
        QElapsedTimer waiting;
        waiting.start();
        // Output may arrive in pieces, so one ready signal is not enough: the loop goes on until a
        // whole line is there. After 20 seconds readLine gives whatever has come, and the caller's
        // comparison fails instead of the test hanging.
        while (!helper.canReadLine() && waiting.elapsed() < 20000)
            helper.waitForReadyRead(1000);
        QByteArray line = helper.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        return line;
    }

    // The folder's own prefix, and the game started in it through Wine.
    std::unique_ptr<FakeGameProcess> startGame(WineGame &wineGame, const TestFolder &folder,
                                               const QString &name = gameName,
                                               const QString &title = QStringLiteral("Night Race"),
                                               const QProcessEnvironment &settings = {})
    {
        // The caller gets only a null pointer when the prefix cannot be made, so the reason goes
        // to the test's output. Callers declare the WineGame before the game, which makes the game
        // go first at the end of the test.
        const QString problem = wineGame.makePrefix();
        if (!problem.isEmpty())
            qWarning("%s", qPrintable(problem));
        return problem.isEmpty() ? wineGame.start(folder, "game", name, title, settings) : nullptr;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        qputenv("TAVRIX_GAMEWINDOW_HELPER", TAVRIX_GAMEWINDOW_HELPER);
    }

    void findsTheGameAndChangesTheTitleItSees()
    {
        TestFolder folder;
        WineGame wineGame;
        auto game = startGame(wineGame, folder);
        QVERIFY(game);
        const uint32_t x11Window = game->waitForWindow();
        QVERIFY2(x11Window != 0, game->report());
        QTRY_COMPARE(titleSeenByTheGame(folder.filePath("game")), QString("Night Race"));

        const auto windows = GameWindow::of(wineGame.command);
        GameWindow::Handle window = 0;
        QVERIFY(windows->find(gameName, frameClass, window));
        QVERIFY(window != 0);
        QCOMPARE(windows->title(window, 254), QByteArray("Night Race"));
        QCOMPARE(windows->title(window, 5), QByteArray("Night"));

        QVERIFY(windows->setTitle(window, "Night Race 7Ab3xYz09Qrs"));
        // Compared without retries: once setTitle has returned true, the game must already have
        // taken the title. The X properties below are allowed to lag behind.
        QCOMPARE(titleSeenByTheGame(folder.filePath("game")), QString("Night Race 7Ab3xYz09Qrs"));
        QCOMPARE(windows->title(window, 254), QByteArray("Night Race 7Ab3xYz09Qrs"));
        // What the desktop shows follows, as Wine passes the title on to the X window.
        QTRY_COMPARE(X11Windows::property(x11Window, "_NET_WM_NAME"), QByteArray("Night Race 7Ab3xYz09Qrs"));
        QTRY_COMPARE(X11Windows::property(x11Window, "WM_NAME"), QByteArray("Night Race 7Ab3xYz09Qrs"));
        QVERIFY(whyLines(folder).isEmpty());
        // Where the system runs the game itself, Wine's window is not taken for the game's.
        GameWindow::Handle native = 0;
        QVERIFY(!GameWindow::of(GameCommand())->find(gameName, frameClass, native));
    }

    void titlesBeyondAsciiGoBothWays()
    {
        TestFolder folder;
        WineGame wineGame;
        // Wine's code page for a UTF-8 locale without a language is Windows-1252.
        auto game = startGame(wineGame, folder, gameName, QString::fromUtf8("Café Noël"));
        QVERIFY(game);
        QVERIFY2(game->waitForWindow() != 0, game->report());
        const auto windows = GameWindow::of(wineGame.command);
        GameWindow::Handle window = 0;
        QTRY_VERIFY(windows->find(gameName, frameClass, window));
        // One byte for each accented letter, e9 and eb, where UTF-8 would have two: the title
        // comes back in Wine's code page, not in the encoding of the Linux side.
        QCOMPARE(windows->title(window, 254), QByteArray("Caf\xe9 No\xebl"));
        // The line feed matters because helper requests are lines of text. Sent raw it would cut
        // the request in two; in hexadecimal, as the settitle requests below carry their titles,
        // it gets through.
        QVERIFY(windows->setTitle(window, "Caf\xe9 No\xebl \n\t 7Ab3"));
        QCOMPARE(titleSeenByTheGame(folder.filePath("game")), QString::fromUtf8("Café Noël \n\t 7Ab3"));
    }

    void matchesOnlyTheExactProcessName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("the game's name") << "nfsw.exe" << true;
        QTest::newRow("upper case") << "NFSW.exe" << false;
        QTest::newRow("another program") << "other.exe" << false;
    }
    void matchesOnlyTheExactProcessName()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        TestFolder folder;
        WineGame wineGame;
        auto game = startGame(wineGame, folder, name);
        QVERIFY(game);
        QVERIFY2(game->waitForWindow() != 0, game->report());
        GameWindow::Handle window = 0;
        QCOMPARE(GameWindow::of(wineGame.command)->find(gameName, frameClass, window), found);
    }

    // A game loading its data answers no message for a while: a request waits for it no
    // longer than the Windows launcher would, and a later one sets the title.
    void aBusyGameHoldsNoRequestLong()
    {
        TestFolder folder;
        WineGame wineGame;
        QProcessEnvironment busyFor;
        busyFor.insert("FAKEGAME_BUSY_MS", "6000");
        auto game = startGame(wineGame, folder, gameName, "Loading", busyFor);
        QVERIFY(game);
        QVERIFY2(game->waitForWindow() != 0, game->report());
        QElapsedTimer busy;
        busy.start();
        const auto windows = GameWindow::of(wineGame.command);
        GameWindow::Handle window = 0;
        QVERIFY(windows->find(gameName, frameClass, window));
        QCOMPARE(windows->title(window, 254), QByteArray("Loading"));

        // A clock of its own, so that the time find and title took just before does not count
        // against setTitle.
        QElapsedTimer request;
        request.start();
        QVERIFY(!windows->setTitle(window, "Loading 7Ab3xYz09Qrs"));
        QVERIFY2(request.elapsed() < 3000, qPrintable(QString::number(request.elapsed())));
        QCOMPARE(titleSeenByTheGame(folder.filePath("game")), QString("Loading"));

        QTRY_VERIFY_WITH_TIMEOUT(windows->setTitle(window, "Loading 7Ab3xYz09Qrs"), 20000);
        QVERIFY2(busy.elapsed() > 4000, qPrintable(QString::number(busy.elapsed())));
        QCOMPARE(titleSeenByTheGame(folder.filePath("game")), QString("Loading 7Ab3xYz09Qrs"));
        // A refusal by a busy game is an ordinary answer, not a helper that cannot serve, so
        // nothing may be logged.
        QVERIFY(whyLines(folder).isEmpty());
    }

    void aWindowThatIsGoneHasNoTitle()
    {
        TestFolder folder;
        WineGame wineGame;
        auto game = startGame(wineGame, folder);
        QVERIFY(game);
        QVERIFY2(game->waitForWindow() != 0, game->report());
        const auto windows = GameWindow::of(wineGame.command);
        GameWindow::Handle window = 0;
        QVERIFY(windows->find(gameName, frameClass, window));
        game->kill();

        QCOMPARE(windows->title(window, 254), QByteArray());
        QVERIFY(!windows->setTitle(window, "Night Race 7Ab3xYz09Qrs"));
        QVERIFY(!windows->find(gameName, frameClass, window));
        QVERIFY(whyLines(folder).isEmpty());
    }

    // Each way the helper cannot serve: nothing is found, quickly, and the log says why once.
    void aHelperThatCannotRunIsToldOnce_data()
    {
        // An empty helper or wineProgram keeps the real one. In reason, %1 stands for the helper's
        // path and %2 for the Wine program; the text is only the start of what the log line must
        // say.
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("wineProgram");
        QTest::addColumn<QString>("reason");
        QTest::newRow("helper missing") << "missing/tavrix-gamewindow.exe" << QString()
                                        << "the window helper %1 is missing";
        QTest::newRow("no such Wine") << QString() << "missing/wine" << "%2 cannot be started: ";
        QTest::newRow("helper not a Windows program") << "notes.txt" << QString() << "%2 %1 ended with code ";
    }
    void aHelperThatCannotRunIsToldOnce()
    {
        QFETCH(QString, helper);
        QFETCH(QString, wineProgram);
        QFETCH(QString, reason);
        TestFolder folder;
        WineGame wineGame;
        QCOMPARE(wineGame.makePrefix(), QString());
        // The file has to exist, or the row for it would end in the reason for a missing helper
        // instead of a failed run.
        folder.write("notes.txt", "not a program\n");
        GameCommand command = gameCommand(WIN32_FAKEGAME_BINARY, FakeGameProcess::standardArguments());
        QVERIFY(!command.wineProgram.isEmpty());
        if (!wineProgram.isEmpty())
            command.wineProgram = folder.filePath(wineProgram);
        const QString helperPath = helper.isEmpty() ? QString(TAVRIX_GAMEWINDOW_HELPER) : folder.filePath(helper);
        // The variable is changed only around of(), which must read it before it returns. No check
        // stands between the two qputenv calls, because a failing one would leave the test at once
        // with the wrong path set for later tests.
        qputenv("TAVRIX_GAMEWINDOW_HELPER", QFile::encodeName(helperPath));
        const auto windows = GameWindow::of(command);
        qputenv("TAVRIX_GAMEWINDOW_HELPER", TAVRIX_GAMEWINDOW_HELPER);

        QElapsedTimer asking;
        asking.start();
        // Twelve calls in four rounds may leave only one line in the log. The pauses add up to 800
        // ms, so about 7 seconds of the limit are left for all the calls together.
        for (int tick = 0; tick < 4; ++tick) {
            GameWindow::Handle window = 0;
            QVERIFY(!windows->find(gameName, frameClass, window));
            QVERIFY(windows->title(1, 254).isEmpty());
            QVERIFY(!windows->setTitle(1, "Night Race"));
            QTest::qWait(200);
        }
        QVERIFY2(asking.elapsed() < 8000, qPrintable(QString::number(asking.elapsed())));
        const QStringList lines = whyLines(folder);
        QCOMPARE(lines.size(), 1);
        // For notes.txt the reason becomes the Wine program, a space, the file's path and "ended
        // with code "; the code itself is not compared.
        const QString expected = whyLine + QString(reason).replace("%1", helperPath).replace("%2", command.wineProgram);
        QVERIFY2(lines.first().startsWith(expected), qPrintable(lines.first()));
    }

    // The launcher asks a helper of each kind whether Wine runs it in the prefix. The probe's input
    // stays open: it answers without reading any. Any other argument keeps the request loop.
    void theProbeNamesTheHelpersKind_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("32-bit") << TAVRIX_GAMEWINDOW_HELPER << "--probe" << QByteArray()
                                << QByteArray("tavrix-gamewindow ready i386\n");
        QTest::newRow("64-bit") << TAVRIX_GAMEWINDOW_HELPER64 << "--probe" << QByteArray()
                                << QByteArray("tavrix-gamewindow ready x86_64\n");
        // Names travel as hexadecimal UTF-8, so nfsw.exe is sent as 6e6673772e657865. Spaces and
        // line ends are thereby free to separate fields and requests.
        const QByteArray find = "7 find " + gameName.toUtf8().toHex() + " " + frameClass.toUtf8().toHex() + "\n";
        // This argument differs from --probe in letter case only and must not count as it. The
        // request loop then answers under the same id 7, with window 0 as no game runs.
        QTest::newRow("another argument") << TAVRIX_GAMEWINDOW_HELPER << "--PROBE" << find << QByteArray("7 window 0\n");
    }
    void theProbeNamesTheHelpersKind()
    {
        QFETCH(QString, helper);
        QFETCH(QString, argument);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        TestFolder folder;
        WineSession wine;
        QCOMPARE(WineSession::missing(), QString());
        QCOMPARE(wine.copyTemplate(), QString());
        QProcess probe;
        probe.setProcessEnvironment(wine.environment());
        probe.start(WineSession::program(), {helper, argument});
        QVERIFY(probe.waitForStarted());
        // Only the row with input closes the channel, which ends the request loop. A probe that
        // waited for input would run into the 60 second limit.
        if (!input.isEmpty()) {
            probe.write(input);
            probe.closeWriteChannel();
        }
        QVERIFY2(probe.waitForFinished(60000), probe.readAllStandardError().constData());
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(probe.readAllStandardOutput(), output);
    }

    // Bad request lines get an answer that says what is wrong, and the helper goes on.
    void theHelperRefusesBadRequests_data()
    {
        // Answers are compared by their beginning, so they can stop before the wording of the
        // details. A line without a readable id is answered with - in its place.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray name = gameName.toUtf8().toHex();
        const QByteArray frame = frameClass.toUtf8().toHex();
        QTest::newRow("empty line") << QByteArray() << QByteArray("- error a request starts with its id");
        QTest::newRow("no id") << "find " + name + " " + frame << QByteArray("- error a request starts with its id");
        QTest::newRow("id with a sign") << QByteArray("-7 title 1 10") << QByteArray("- error a request starts with its id");
        QTest::newRow("id only") << QByteArray("7") << QByteArray("7 error unknown request");
        QTest::newRow("unknown verb") << QByteArray("7 close 1") << QByteArray("7 error unknown request");
        QTest::newRow("verb in capitals") << "7 FIND " + name + " " + frame << QByteArray("7 error unknown request");
        QTest::newRow("find without class") << "7 find " + name << QByteArray("7 error find needs");
        QTest::newRow("find with an extra field") << "7 find " + name + " " + frame + " 1" << QByteArray("7 error find needs");
        QTest::newRow("find not in hexadecimal") << "7 find nfsw.exe " + frame << QByteArray("7 error find needs");
        // Sixteen digits plus one: the last byte would be left with half its digits.
        QTest::newRow("find with an odd digit") << "7 find " + name + "6 " + frame << QByteArray("7 error find needs");
        QTest::newRow("find with a zero byte") << "7 find 6e00 " + frame << QByteArray("7 error find needs");
        // The two spaces enclose an empty field, which counts as a name of no length and is not
        // skipped.
        QTest::newRow("find with an empty name") << "7 find  " + frame << QByteArray("7 error find needs a non-empty");
        QTest::newRow("find not UTF-8") << "7 find ff " + frame << QByteArray("7 error find needs a non-empty");
        QTest::newRow("title of window 0") << QByteArray("7 title 0 254") << QByteArray("7 error title needs");
        QTest::newRow("title of a negative handle") << QByteArray("7 title -1 254") << QByteArray("7 error title needs");
        QTest::newRow("title of a huge handle") << QByteArray("7 title 99999999999999999999 254") << QByteArray("7 error title needs");
        // The game's helper is a 32-bit one: cut to 32 bits, this would be window 1.
        QTest::newRow("title of a handle beyond 32 bits") << QByteArray("7 title 4294967297 254") << QByteArray("7 error title needs");
        QTest::newRow("title too long") << QByteArray("7 title 1 4097") << QByteArray("7 error title needs");
        QTest::newRow("title without length") << QByteArray("7 title 1") << QByteArray("7 error title needs");
        QTest::newRow("settitle with a zero byte") << QByteArray("7 settitle 1 4e00") << QByteArray("7 error settitle needs");
        QTest::newRow("settitle in text") << QByteArray("7 settitle 1 Night") << QByteArray("7 error settitle needs");
        // 5002 bytes, over the limit of 4096. The id is still read, and the rest of the line has
        // to be swallowed, or the following request would get the answer to the leftovers.
        QTest::newRow("line too long") << "7 " + QByteArray(5000, 'a') << QByteArray("7 error request longer than 4096 bytes");
        // Well-formed requests about a window that does not exist are no error.
        QTest::newRow("title of no window") << QByteArray("7 title 1 254") << QByteArray("7 title ");
        QTest::newRow("settitle of no window") << QByteArray("7 settitle 1 4e") << QByteArray("7 failed");
        // The \r left before the line feed must not count as part of the last field, which has to
        // read as 254.
        QTest::newRow("line end of Windows") << QByteArray("7 title 1 254\r") << QByteArray("7 title ");
        QTest::newRow("no game running") << "7 find " + name + " " + frame << QByteArray("7 window 0");
    }
    void theHelperRefusesBadRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        // Static, so it goes on across the rows: 101, 102 and so on. The rows themselves use 7
        // where they give a valid id, so an answer left over from one of them cannot pass for the
        // one awaited here.
        static int id = 100;
        const QByteArray reply = answerTo(request);
        QVERIFY2(reply.startsWith(answer), reply.constData());
        // And it goes on answering.
        const QByteArray next = QByteArray::number(++id);
        QCOMPARE(answerTo(next + " find " + gameName.toUtf8().toHex() + " " + frameClass.toUtf8().toHex()),
                 next + " window 0");
    }

    void theHelperEndsAtTheEndOfItsInput()
    {
        // The helper was started by the rows of the test before; this test cannot run by itself.
        QVERIFY(helperFolder);
        // Closing its input is how the helper is told to stop; it must then end by itself with
        // code 0.
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        helperWine.reset();
        helperFolder.reset();
    }
};

QTEST_GUILESS_MAIN(TestGameWindowWine)
#include "test_gamewindow_wine.moc"
