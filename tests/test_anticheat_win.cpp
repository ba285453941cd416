/*
 * Runs a substitute game process under an Anticheat object and judges the outcome by the title the
 * game itself wrote down, the lines in the log and the state of the game's process. A case makes a
 * game folder with an attribute file, starts the game, waits for its window and then calls
 * startSupervision with the address of the game's process. Two cases let the supervision timer run
 * and measure when it acts; the third calls onChangeNameWindow itself, so that it controls when
 * the game is asked.
 */
#include "anticheat.h"
#include "codepagesample.h"
#include "fakegameprocess.h"
#include "fileutil.h"
#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <memory>

// Supervision of the Win32 substitute game with the real ten-second timer, as a player's run
// has it: each case takes one or two ticks.
namespace {

const QString notFoundLine = "error: change name window | not found the game";
const QString renamedLine = "change name window | ok";
const QString alienLine = "Anticheat: alien attributes detected";
// The timer's period, from which both bounds are made: lower ones give it 500 ms of slack, upper
// ones allow one tick more than needed.
const int tickMs = 10000;

// The title comes from a file the game writes, so it shows what the game's own process sees and
// not just what the launcher meant to set. One trailing newline is cut; a file without one is
// taken as it is.
QString titleSeenByTheGame(const TestFolder &folder)
{
    QString title = QString::fromUtf8(folder.read("fakegame-title.txt"));
    if (title.endsWith('\n'))
        title.chop(1);
    return title;
}

// Counts whole lines equal to the text; a line that merely contains it is not counted.
int countOf(const TestFolder &folder, const QString &line)
{
    return folder.logLines().count(line);
}

// A title beyond ASCII where the code page has a sample, so the 8-bit round trip is tested.
QString gameTitle()
{
    const CodePageSample sample = codePageSample();
    return sample.text.isNull() ? QStringLiteral("Night Race") : sample.text;
}

} // namespace

class TestAnticheatWin : public QObject
{
    Q_OBJECT

    QString makeGameFolder(const TestFolder &folder)
    {
        QDir().mkpath(folder.filePath("game/GLOBAL"));
        folder.write("game/GLOBAL/attributes.bin", "attributes of the server");
        return folder.filePath("game") + "/";
    }

    // With busyMs at 0 the variable is not set at all. The callers hold the game in a local
    // declared before their Anticheat, so the Anticheat, which was given a pointer to the process,
    // is destroyed first.
    std::unique_ptr<FakeGameProcess> startGame(const TestFolder &folder, int busyMs = 0)
    {
        QProcessEnvironment settings;
        settings.insert("FAKEGAME_TITLE", gameTitle());
        if (busyMs > 0)
            settings.insert("FAKEGAME_BUSY_MS", QString::number(busyMs));
        return std::make_unique<FakeGameProcess>(FAKEGAME_BINARY, folder.path(), settings);
    }

private slots:
    void givesTheGameWindowANewTitleAtTheSecondTick()
    {
        TestFolder folder;
        const QString gameFolder = makeGameFolder(folder);
        auto game = startGame(folder);
        QVERIFY2(game->waitForWindow() != 0, game->report());
        // Polled, because the title file may be written a moment after the window is there.
        QTRY_COMPARE(titleSeenByTheGame(folder), gameTitle());

        Anticheat anticheat;
        QElapsedTimer sinceStart;
        sinceStart.start();
        anticheat.startSupervision(gameFolder, fileMd5(gameFolder + "GLOBAL/attributes.bin"), true, &game->process);
        // The title is escaped, as it may hold characters with a meaning in a pattern. The anchors
        // at both ends allow exactly one suffix of 12 letters or digits: a title renamed twice
        // would not match.
        const QRegularExpression renamed("^" + QRegularExpression::escape(gameTitle()) + " [A-Za-z0-9]{12}$");
        QTRY_VERIFY_WITH_TIMEOUT(renamed.match(titleSeenByTheGame(folder)).hasMatch(), 3 * tickMs);

        // At least 19500 ms must have passed, which rules out a rename at the first tick.
        QVERIFY2(sinceStart.elapsed() >= 2 * tickMs - 500, qPrintable(QString::number(sinceStart.elapsed())));
        QCOMPARE(countOf(folder, renamedLine), 1);
        QCOMPARE(countOf(folder, notFoundLine), 0);
        QCOMPARE(countOf(folder, alienLine), 0);
        // The timer is a child of the Anticheat, so it can be found without access to its members.
        // It must have stopped once the title is changed.
        const QList<QTimer *> timers = anticheat.findChildren<QTimer *>();
        QCOMPARE(timers.size(), 1);
        QVERIFY(!timers.first()->isActive());
        QCOMPARE(game->process.state(), QProcess::Running);
    }

    void killsTheGameAtTheFirstTickWhenItsAttributesDiffer()
    {
        TestFolder folder;
        const QString gameFolder = makeGameFolder(folder);
        auto game = startGame(folder);
        QVERIFY2(game->waitForWindow() != 0, game->report());

        Anticheat anticheat;
        QElapsedTimer sinceStart;
        sinceStart.start();
        anticheat.startSupervision(gameFolder, fileMd5(gameFolder + "GLOBAL/attributes.bin"), true, &game->process);
        // The hash was taken from the file before this write, so the file now differs from what
        // the supervision expects.
        folder.write("game/GLOBAL/attributes.bin", "attributes of a cheat");

        QTRY_COMPARE_WITH_TIMEOUT(game->process.state(), QProcess::NotRunning, 2 * tickMs);
        QVERIFY2(sinceStart.elapsed() >= tickMs - 500, qPrintable(QString::number(sinceStart.elapsed())));
        // CrashExit tells a killed process from one that closed by itself.
        QCOMPARE(game->process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(countOf(folder, alienLine), 1);
        QCOMPARE(countOf(folder, renamedLine), 0);
        QCOMPARE(titleSeenByTheGame(folder), gameTitle());
        // The check goes on until the launcher hears that the game has ended.
        QVERIFY(anticheat.findChildren<QTimer *>().last()->isActive());
    }

    // A game that answers no message while it loads holds a tick up for a moment at most;
    // the title is changed at a later tick, once the game answers, with a single suffix.
    void aBusyGameGetsItsNewTitleOnceItAnswers()
    {
        TestFolder folder;
        const QString gameFolder = makeGameFolder(folder);
        const int busyMs = 5000;
        auto game = startGame(folder, busyMs);
        QVERIFY2(game->waitForWindow() != 0, game->report());
        QElapsedTimer sinceShown;
        sinceShown.start();
        Anticheat anticheat;
        anticheat.startSupervision(gameFolder, QString(), false, &game->process);

        // Both calls fall within the 5000 ms in which the game answers nothing. Together they must
        // return in under 3000 ms, so neither waits for the game to wake.
        anticheat.onChangeNameWindow();
        anticheat.onChangeNameWindow();
        QVERIFY2(sinceShown.elapsed() < 3000, qPrintable(QString::number(sinceShown.elapsed())));
        QCOMPARE(countOf(folder, renamedLine), 0);
        QCOMPARE(countOf(folder, notFoundLine), 1);
        QCOMPARE(titleSeenByTheGame(folder), gameTitle());

        // Waits until a second after the busy time. With 800 ms gone that is 5000 + 1000 - 800 =
        // 5200 ms; qMax keeps the wait from being negative on a slow machine.
        QTest::qWait(int(qMax<qint64>(0, busyMs + 1000 - sinceShown.elapsed())));
        anticheat.onChangeNameWindow();
        anticheat.onChangeNameWindow();
        const QRegularExpression renamed("^" + QRegularExpression::escape(gameTitle()) + " [A-Za-z0-9]{12}$");
        QVERIFY2(renamed.match(titleSeenByTheGame(folder)).hasMatch(), qPrintable(titleSeenByTheGame(folder)));
        // Two calls were made after the game woke, yet the rename is logged once.
        QCOMPARE(countOf(folder, renamedLine), 1);
    }
};

QTEST_GUILESS_MAIN(TestAnticheatWin)
#include "test_anticheat_win.moc"
