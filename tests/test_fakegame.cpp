/*
 * Runs the substitute game as a real process and checks what can be seen of it from outside: its
 * window properties, the arguments it writes to a file and its exit code. Each test sets FAKEGAME_
 * variables, starts the program in a fresh folder through FakeGameProcess, then waits for its
 * window or its end. The tests need an X display.
 */
#include "fakegameprocess.h"
#include "testfolder.h"
#include "x11windows.h"

#include <QtTest>

// The substitute game must look to the launcher exactly as the game does.
class TestFakeGame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all the tests of the class.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
    }

    void opensAGameFrameWindowAndKeepsItsArguments()
    {
        TestFolder folder;
        QProcessEnvironment settings;
        settings.insert("FAKEGAME_TITLE", "Night Race");
        FakeGameProcess game(FAKEGAME_BINARY, folder.path(), settings);
        const uint32_t window = game.waitForWindow();
        QVERIFY2(window != 0, game.report());
        QCOMPARE(QFileInfo(FAKEGAME_BINARY).fileName(), QString("nfsw.exe"));
        // WM_CLASS holds two strings, each ended by a NUL: 8 + 1 + 9 + 1 = 19 bytes. The length is
        // given because the literal would otherwise end at the first NUL.
        QCOMPARE(X11Windows::property(window, "WM_CLASS"), QByteArray("nfsw.exe\0GameFrame\0", 19));
        QCOMPARE(X11Windows::property(window, "_NET_WM_NAME"), QByteArray("Night Race"));
        QCOMPARE(X11Windows::property(window, "WM_NAME"), QByteArray("Night Race"));
        QCOMPARE(QString::fromUtf8(folder.read("fakegame-arguments.txt")).split('\n', Qt::SkipEmptyParts),
                 FakeGameProcess::standardArguments());
    }

    void endsWithTheChosenCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("expected");
        QTest::newRow("normal end") << "0" << 0;
        // 255 is the highest exit code Linux can pass on, as only the low eight bits survive.
        QTest::newRow("connection problem") << "255" << 255;
        QTest::newRow("unexplained end") << "1" << 1;
    }
    void endsWithTheChosenCode()
    {
        QFETCH(QString, code);
        QFETCH(int, expected);
        TestFolder folder;
        QProcessEnvironment settings;
        settings.insert("FAKEGAME_EXIT_CODE", code);
        settings.insert("FAKEGAME_RUN_MS", "300");
        FakeGameProcess game(FAKEGAME_BINARY, folder.path(), settings);
        QVERIFY(game.process.waitForFinished(15000));
        QCOMPARE(game.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(game.process.exitCode(), expected);
    }

    void closingTheWindowEndsTheGame()
    {
        TestFolder folder;
        QProcessEnvironment settings;
        // No FAKEGAME_RUN_MS is set here, so the end has to come from closing the window, and it
        // must still give the chosen code.
        settings.insert("FAKEGAME_EXIT_CODE", "255");
        FakeGameProcess game(FAKEGAME_BINARY, folder.path(), settings);
        QVERIFY2(game.waitForWindow() != 0, game.report());
        QVERIFY(X11Windows::closeAll(game.process.processId()));
        QVERIFY(game.process.waitForFinished(15000));
        QCOMPARE(game.process.exitCode(), 255);
    }

    void refusesAnyOtherNumberOfArguments()
    {
        TestFolder folder;
        FakeGameProcess game(FAKEGAME_BINARY, folder.path(), {}, {"VELMORA", "http://127.0.0.1:9/"});
        QVERIFY(game.process.waitForFinished(15000));
        QCOMPARE(game.process.exitCode(), 2);
        // The arguments are written down even though the start is refused with code 2.
        QCOMPARE(folder.read("fakegame-arguments.txt"), QByteArray("VELMORA\nhttp://127.0.0.1:9/\n"));
    }
};

QTEST_GUILESS_MAIN(TestFakeGame)
#include "test_fakegame.moc"
