#include "anticheat.h"
#include "fakegameprocess.h"
#include "fileutil.h"
#include "testfolder.h"
#include "winegame.h"
#include "x11windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <memory>

// Supervision by the Linux launcher of the Win32 substitute game that it runs through Wine,
// with the real ten-second timer, as a player's run has it.
namespace {

const QString notFoundLine = "error: change name window | not found the game";
const QString renamedLine = "change name window | ok";
const QString alienLine = "Anticheat: alien attributes detected";
const QString whyLine = "Anticheat !! The game's window cannot be looked at under Wine: ";
const int tickMs = 10000;
const QRegularExpression renamed("^Night Race [A-Za-z0-9]{12}$");

// The game started through Wine in a folder and prefix of its own, with its attribute file as
// the server has it, and supervised from its start on.
struct SupervisedGame {
    TestFolder folder;
    WineGame wine;
    std::unique_ptr<FakeGameProcess> game;
    Anticheat anticheat;
    QElapsedTimer sinceStart;

    // False when Wine cannot run the game here.
    bool start()
    {
        QDir().mkpath(folder.filePath("game/GLOBAL"));
        folder.write("game/GLOBAL/attributes.bin", "attributes of the server");
        const QString problem = wine.makePrefix();
        if (!problem.isEmpty()) {
            qWarning("%s", qPrintable(problem));
            return false;
        }
        sinceStart.start();
        game = wine.start(folder, "game", "nfsw.exe", "Night Race");
        if (!game)
            return false;
        const QString gameFolder = folder.filePath("game") + "/";
        anticheat.startSupervision(gameFolder, fileMd5(gameFolder + "GLOBAL/attributes.bin"), true, &game->process,
                                   wine.command);
        return true;
    }

    int count(const QString &line) const { return folder.logLines().count(line); }
    QString titleSeenByTheGame() const { return ::titleSeenByTheGame(folder.filePath("game")); }
    bool ticking() const { return anticheat.findChildren<QTimer *>().last()->isActive(); }
};

} // namespace

class TestAnticheatWine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        qputenv("TAVRIX_GAMEWINDOW_HELPER", TAVRIX_GAMEWINDOW_HELPER);
    }

    void theGameAndTheDesktopSeeTheNewTitleAtTheSecondTick()
    {
        SupervisedGame run;
        QVERIFY(run.start());
        const uint32_t x11Window = run.game->waitForWindow();
        QVERIFY2(x11Window != 0, run.game->report());

        QTRY_VERIFY_WITH_TIMEOUT(renamed.match(run.titleSeenByTheGame()).hasMatch(), 3 * tickMs);
        const qint64 renamedAfterMs = run.sinceStart.elapsed();
        qInfo("the game saw its new title %lld ms after its start", renamedAfterMs);
        QVERIFY2(renamedAfterMs >= 2 * tickMs - 500, qPrintable(QString::number(renamedAfterMs)));
        const QByteArray seen = run.titleSeenByTheGame().toLatin1();
        QTRY_COMPARE(X11Windows::property(x11Window, "_NET_WM_NAME"), seen);
        QTRY_COMPARE(X11Windows::property(x11Window, "WM_NAME"), seen);
        QCOMPARE(run.count(renamedLine), 1);
        QCOMPARE(run.count(notFoundLine), 0);
        QCOMPARE(run.count(alienLine), 0);
        QVERIFY(!run.ticking());
        QCOMPARE(run.game->process.state(), QProcess::Running);
    }

    void killsTheGameAtTheFirstTickWhenItsAttributesDiffer()
    {
        SupervisedGame run;
        QVERIFY(run.start());
        run.folder.write("game/GLOBAL/attributes.bin", "attributes of a cheat");
        QVERIFY2(run.game->waitForWindow() != 0, run.game->report());

        QTRY_COMPARE_WITH_TIMEOUT(run.game->process.state(), QProcess::NotRunning, 2 * tickMs);
        QVERIFY2(run.sinceStart.elapsed() >= tickMs - 500, qPrintable(QString::number(run.sinceStart.elapsed())));
        QCOMPARE(run.game->process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(run.count(alienLine), 1);
        QCOMPARE(run.count(renamedLine), 0);
        QCOMPARE(run.titleSeenByTheGame(), QString("Night Race"));
        QVERIFY(run.ticking());
    }

    // Without its helper the game is not found, tick after tick, and the log says why once.
    void withoutTheHelperEachTickFindsNoGame()
    {
        SupervisedGame run;
        qputenv("TAVRIX_GAMEWINDOW_HELPER", QFile::encodeName(run.folder.filePath("missing.exe")));
        const bool started = run.start();
        qputenv("TAVRIX_GAMEWINDOW_HELPER", TAVRIX_GAMEWINDOW_HELPER);
        QVERIFY(started);
        QVERIFY2(run.game->waitForWindow() != 0, run.game->report());
        for (int tick = 0; tick < 3; ++tick)
            run.anticheat.onChangeNameWindow();

        QCOMPARE(run.count(notFoundLine), 3);
        QCOMPARE(run.folder.logLines().filter(whyLine).size(), 1);
        // The game writes down its title a moment after its window is there.
        QTRY_COMPARE_WITH_TIMEOUT(run.titleSeenByTheGame(), QString("Night Race"), 5000);
        QVERIFY(run.ticking());
    }

    // Both kinds of tick that ask the helper, each timed: what the GUI thread is held up for.
    void eachTickHoldsTheLauncherForMomentsOnly()
    {
        SupervisedGame run;
        QVERIFY(run.start());
        QVERIFY2(run.game->waitForWindow() != 0, run.game->report());
        QTest::qWait(1000);
        for (const char *kind : {"finding the window and reading its title", "setting the title"}) {
            QElapsedTimer tick;
            tick.start();
            run.anticheat.onChangeNameWindow();
            qInfo("tick %s: %.1f ms", kind, tick.nsecsElapsed() / 1e6);
            QVERIFY2(tick.elapsed() < 3000, qPrintable(QString::number(tick.elapsed())));
        }
        QCOMPARE(run.count(renamedLine), 1);
        QVERIFY(renamed.match(run.titleSeenByTheGame()).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestAnticheatWine)
#include "test_anticheat_wine.moc"
