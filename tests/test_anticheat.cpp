/*
 * Tests Anticheat on a fake game, a separate process that opens a real X window. startSupervision
 * gets the game folder, the expected checksum of the attribute file, whether to check it, and the
 * process, and starts a repeating timer. Apart from one test that waits for the timer, the tests
 * call onChangeNameWindow themselves, once per tick: one tick finds the window, a later one adds a
 * random ending to its title and stops the timer. An attribute file that does not match gets the
 * game killed. Results are read from the window's properties, the process state and the log.
 */
#include "anticheat.h"
#include "fakegameprocess.h"
#include "fileutil.h"
#include "testfolder.h"
#include "x11windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

const QString notFoundLine = "error: change name window | not found the game";
const QString renamedLine = "change name window | ok";
const QString alienLine = "Anticheat: alien attributes detected";

// A frame window around the game's window, as a reparenting window manager makes one.
class WindowFrame
{
public:
    // Opens its own connection to the display named by DISPLAY, puts a frame on the root window
    // and moves the client into it, 20 pixels down as if below a title bar.
    explicit WindowFrame(uint32_t client)
        : c(xcb_connect(nullptr, nullptr))
        , frame(xcb_generate_id(c))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, screen->root, 0, 0, 800, 600, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // The game's window survives this connection, as it survives a window manager's end.
        xcb_change_save_set(c, XCB_SET_MODE_INSERT, client);
        xcb_reparent_window(c, client, frame, 0, 20);
        xcb_map_window(c, frame);
        xcb_flush(c);
        // The X server handles a connection's requests in order, so once this reply is in, the
        // reparenting above has been done. Without the wait a test could search before the frame
        // is there. The reply itself is not needed, only freed.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    ~WindowFrame() { xcb_disconnect(c); }

    bool isParentOf(uint32_t window) const
    {
        // Asks the server instead of trusting what the constructor sent. No reply, as for a window
        // that is gone, counts as false.
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        const bool parent = tree && tree->parent == frame;
        std::free(tree);
        return parent;
    }

private:
    // Has to stay above frame, whose initializer takes an id from this connection.
    xcb_connection_t *c;
    xcb_window_t frame;
};

QStringList linesLike(const TestFolder &folder, const QString &line)
{
    // The log lines contain "|", which a pattern would read as a choice between two halves, so the
    // text is escaped. The anchors make it match whole lines only.
    return folder.logLines().filter(QRegularExpression("^" + QRegularExpression::escape(line) + "$"));
}

// Children are listed in the order they were created, so the last timer belongs to the latest
// startSupervision. Null means that supervision has not been started.
QTimer *newestTimer(const Anticheat &anticheat)
{
    const QList<QTimer *> timers = anticheat.findChildren<QTimer *>();
    return timers.isEmpty() ? nullptr : timers.last();
}

} // namespace

class TestAnticheat : public QObject
{
    Q_OBJECT

    // A game folder with its attribute file; returns the folder as the launcher passes it.
    QString makeGameFolder(const TestFolder &folder, const QByteArray &attributes = "attributes of the server")
    {
        QDir().mkpath(folder.filePath("game/GLOBAL"));
        folder.write("game/GLOBAL/attributes.bin", attributes);
        // The slash at the end is part of the contract: paths below the folder are made by plain
        // appending, as in gameFolder + "GLOBAL/attributes.bin".
        return folder.filePath("game") + "/";
    }

    // The caller owns the result. The tests hold it in a QScopedPointer, because a failing QVERIFY
    // returns at once and the process must still be cleaned up.
    FakeGameProcess *startGame(const TestFolder &folder, const QString &title, const QString &program = FAKEGAME_BINARY)
    {
        QProcessEnvironment settings;
        settings.insert("FAKEGAME_TITLE", title);
        return new FakeGameProcess(program, folder.path(), settings);
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
    }

    void findsTheWindowThenGivesItANewTitle()
    {
        TestFolder folder;
        const QString gameFolder = makeGameFolder(folder);
        QScopedPointer<FakeGameProcess> game(startGame(folder, QString::fromUtf8("Café Racer")));
        const uint32_t window = game->waitForWindow();
        QVERIFY2(window != 0, game->report());

        Anticheat anticheat;
        anticheat.startSupervision(gameFolder, fileMd5(gameFolder + "GLOBAL/attributes.bin"), true, &game->process);
        QTimer *timer = newestTimer(anticheat);
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 10000);
        QVERIFY(!timer->isSingleShot());

        // The first tick only finds the window: the title stays as it was and nothing is logged.
        anticheat.onChangeNameWindow();
        QCOMPARE(X11Windows::property(window, "WM_NAME"), QByteArray("Caf\xe9 Racer"));
        QVERIFY(linesLike(folder, renamedLine).isEmpty());

        anticheat.onChangeNameWindow();
        // WM_NAME holds Latin-1, where é is the single byte e9, while _NET_WM_NAME holds UTF-8,
        // where it takes two. Both must end in the same 12 random letters or digits, hence the
        // comparison after converting one to the other.
        const QByteArray legacy = X11Windows::property(window, "WM_NAME");
        QVERIFY2(QRegularExpression("^Caf\\x{e9} Racer [A-Za-z0-9]{12}$").match(QString::fromLatin1(legacy)).hasMatch(),
                 legacy.constData());
        QCOMPARE(X11Windows::property(window, "_NET_WM_NAME"), QString::fromLatin1(legacy).toUtf8());
        QCOMPARE(linesLike(folder, renamedLine).size(), 1);
        QVERIFY(linesLike(folder, notFoundLine).isEmpty());
        QVERIFY(!timer->isActive());
        QCOMPARE(game->process.state(), QProcess::Running);
    }

    void findsTheWindowInsideAWindowManagerFrame()
    {
        TestFolder folder;
        QScopedPointer<FakeGameProcess> game(startGame(folder, "Framed"));
        const uint32_t window = game->waitForWindow();
        QVERIFY2(window != 0, game->report());
        WindowFrame frame(window);
        // Makes sure the setup took hold. The game's window is now a child of the frame and not of
        // the root, so a search through the root's direct children alone would miss it.
        QVERIFY(frame.isParentOf(window));

        Anticheat anticheat;
        anticheat.startSupervision(makeGameFolder(folder), QString(), false, &game->process);
        anticheat.onChangeNameWindow();
        anticheat.onChangeNameWindow();
        QVERIFY(QRegularExpression("^Framed [A-Za-z0-9]{12}$").match(X11Windows::property(window, "WM_NAME")).hasMatch());
    }

    void killsTheGameAtTheFirstTickWhenTheAttributesDiffer()
    {
        TestFolder folder;
        const QString gameFolder = makeGameFolder(folder);
        QScopedPointer<FakeGameProcess> game(startGame(folder, "Night Race"));
        QVERIFY2(game->waitForWindow() != 0, game->report());
        Anticheat anticheat;
        QElapsedTimer sinceStart;
        sinceStart.start();
        anticheat.startSupervision(gameFolder, fileMd5(gameFolder + "GLOBAL/attributes.bin"), true, &game->process);
        // The expected checksum was taken from the old content just above, so the first tick finds
        // a mismatch.
        folder.write("game/GLOBAL/attributes.bin", "attributes of a cheat");

        // Runs the event loop while it waits, which lets the real timer fire; no tick is called by
        // hand here.
        QTRY_COMPARE_WITH_TIMEOUT(game->process.state(), QProcess::NotRunning, 20000);
        // The interval is 10000 ms, but Qt's default coarse timers may fire up to 5 percent early,
        // which is 500 ms.
        QVERIFY2(sinceStart.elapsed() >= 9500, qPrintable(QString::number(sinceStart.elapsed())));
        QCOMPARE(game->process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(linesLike(folder, alienLine).size(), 1);
        QVERIFY(linesLike(folder, renamedLine).isEmpty());
        // The check goes on until the launcher hears that the game has ended.
        QVERIFY(newestTimer(anticheat)->isActive());
    }

    void attributeCheck_data()
    {
        QTest::addColumn<QByteArray>("fileAtStart");
        QTest::addColumn<bool>("checksumGiven");
        QTest::addColumn<QByteArray>("fileAtTick");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("killed");
        const QByteArray same = "attributes of the server";
        // A null array stands for no file, which isNull tells apart from a file that is empty.
        const QByteArray missing;
        QTest::newRow("unchanged file") << same << true << same << true << false;
        QTest::newRow("changed file") << same << true << QByteArray("changed") << true << true;
        QTest::newRow("file removed") << same << true << missing << true << true;
        // An absent checksum does not switch the check off: it matches no existing file, so the
        // game is killed.
        QTest::newRow("no checksum in the manifest") << same << false << same << true << true;
        // With neither a checksum nor a file the two sides compare as equal and the game goes on.
        QTest::newRow("no checksum and no file") << missing << false << missing << true << false;
        QTest::newRow("check switched off") << same << true << QByteArray("changed") << false << false;
    }
    void attributeCheck()
    {
        QFETCH(QByteArray, fileAtStart);
        QFETCH(bool, checksumGiven);
        QFETCH(QByteArray, fileAtTick);
        QFETCH(bool, check);
        QFETCH(bool, killed);
        TestFolder folder;
        const QString gameFolder = makeGameFolder(folder, fileAtStart);
        const QString attributes = gameFolder + "GLOBAL/attributes.bin";
        // makeGameFolder writes the file in any case, so a row without one has to remove it again
        // before the checksum is taken.
        if (fileAtStart.isNull())
            QFile::remove(attributes);
        QScopedPointer<FakeGameProcess> game(startGame(folder, "Night Race"));
        QVERIFY2(game->waitForWindow() != 0, game->report());

        Anticheat anticheat;
        anticheat.startSupervision(gameFolder, checksumGiven ? fileMd5(attributes) : QString(), check, &game->process);
        if (fileAtTick.isNull())
            QFile::remove(attributes);
        else
            folder.write("game/GLOBAL/attributes.bin", fileAtTick);
        anticheat.onChangeNameWindow();

        // waitForFinished returns false when the time runs out. A game that should die gets 5
        // seconds for it; one that should live is watched for 300 ms and must still be running.
        QCOMPARE(game->process.waitForFinished(killed ? 5000 : 300), killed);
        QCOMPARE(linesLike(folder, alienLine).size(), killed ? 1 : 0);
    }

    void reportsNoWindowOnceTheGameIsGone()
    {
        TestFolder folder;
        QScopedPointer<FakeGameProcess> game(startGame(folder, "Night Race"));
        QVERIFY2(game->waitForWindow() != 0, game->report());
        Anticheat anticheat;
        anticheat.startSupervision(makeGameFolder(folder), QString(), false, &game->process);
        // Shows that the window can be found while the game runs, so the failure after the kill is
        // due to its end.
        QVERIFY(anticheat.findGameWindow());
        game->kill();

        QVERIFY(!anticheat.findGameWindow());
        anticheat.onChangeNameWindow();
        QCOMPARE(linesLike(folder, notFoundLine).size(), 1);
        QVERIFY(newestTimer(anticheat)->isActive());
    }

    void searchesAgainWhenTheWindowWentAwayBeforeItsNewTitle()
    {
        TestFolder folder;
        const QString gameFolder = makeGameFolder(folder);
        QScopedPointer<FakeGameProcess> first(startGame(folder, "First"));
        QVERIFY2(first->waitForWindow() != 0, first->report());
        Anticheat anticheat;
        anticheat.startSupervision(gameFolder, QString(), false, &first->process);
        // This tick remembers the window of the first game, which then goes away before the tick
        // that would rename it.
        anticheat.onChangeNameWindow();
        first->kill();

        anticheat.onChangeNameWindow();
        QCOMPARE(linesLike(folder, notFoundLine).size(), 1);
        QVERIFY(linesLike(folder, renamedLine).isEmpty());
        QVERIFY(newestTimer(anticheat)->isActive());

        // Supervision was started with the first process, yet the window of the second is found,
        // since the search goes by process name. It takes two ticks again, one to find and one to
        // rename.
        QScopedPointer<FakeGameProcess> second(startGame(folder, "Second"));
        const uint32_t window = second->waitForWindow();
        QVERIFY2(window != 0, second->report());
        anticheat.onChangeNameWindow();
        anticheat.onChangeNameWindow();
        QVERIFY(QRegularExpression("^Second [A-Za-z0-9]{12}$").match(X11Windows::property(window, "WM_NAME")).hasMatch());
        QCOMPARE(linesLike(folder, renamedLine).size(), 1);
    }

    void matchesOnlyTheExactProcessName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("the game's name") << "nfsw.exe" << true;
        QTest::newRow("upper case") << "NFSW.exe" << false;
        QTest::newRow("upper case extension") << "nfsw.EXE" << false;
        QTest::newRow("longer name") << "nfsw.exe.old" << false;
        QTest::newRow("without extension") << "nfsw" << false;
    }
    void matchesOnlyTheExactProcessName()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        TestFolder folder;
        QDir().mkpath(folder.filePath("copy"));
        // The process name comes from the file, so a copy under another name makes a process of
        // that name. QFile::copy carries the permissions over, which keeps the copy executable.
        const QString program = folder.filePath("copy/" + name);
        QVERIFY(QFile::copy(FAKEGAME_BINARY, program));
        QScopedPointer<FakeGameProcess> game(startGame(folder, "Night Race", program));
        QVERIFY2(game->waitForWindow() != 0, game->report());
        Anticheat anticheat;
        QCOMPARE(anticheat.findGameWindow(), found);
    }

    void aWindowWithoutTitleKeepsItsTitle()
    {
        TestFolder folder;
        QScopedPointer<FakeGameProcess> game(startGame(folder, ""));
        const uint32_t window = game->waitForWindow();
        QVERIFY2(window != 0, game->report());
        QTRY_COMPARE(X11Windows::property(window, "WM_NAME"), QByteArray());
        Anticheat anticheat;
        anticheat.startSupervision(makeGameFolder(folder), QString(), false, &game->process);
        // One tick to find the window and two more that could rename it. An untitled window is
        // neither renamed nor reported as missing, and the timer goes on.
        for (int tick = 0; tick < 3; ++tick)
            anticheat.onChangeNameWindow();
        QCOMPARE(X11Windows::property(window, "WM_NAME"), QByteArray());
        QVERIFY(linesLike(folder, renamedLine).isEmpty());
        QVERIFY(linesLike(folder, notFoundLine).isEmpty());
        QVERIFY(newestTimer(anticheat)->isActive());
    }

    void eachStartHasItsOwnTimerAndNewTitle()
    {
        TestFolder folder;
        const QString gameFolder = makeGameFolder(folder);
        QScopedPointer<FakeGameProcess> game(startGame(folder, "Night Race"));
        const uint32_t window = game->waitForWindow();
        QVERIFY2(window != 0, game->report());
        Anticheat anticheat;
        anticheat.startSupervision(gameFolder, QString(), false, &game->process);
        anticheat.onChangeNameWindow();
        anticheat.onChangeNameWindow();
        const QByteArray firstTitle = X11Windows::property(window, "WM_NAME");
        anticheat.stopSupervision();
        QVERIFY(!newestTimer(anticheat)->isActive());

        anticheat.startSupervision(gameFolder, QString(), false, &game->process);
        const QList<QTimer *> timers = anticheat.findChildren<QTimer *>();
        // A stopped timer is kept as a child, so the second start adds another instead of reviving
        // the first.
        QCOMPARE(timers.size(), 2);
        QVERIFY(!timers.first()->isActive());
        QVERIFY(timers.last()->isActive());
        anticheat.onChangeNameWindow();
        anticheat.onChangeNameWindow();
        const QByteArray secondTitle = X11Windows::property(window, "WM_NAME");
        // The second start appends to the title it finds, which already has the ending from the
        // first, so there are two endings in a row.
        QVERIFY2(QRegularExpression("^Night Race [A-Za-z0-9]{12} [A-Za-z0-9]{12}$").match(secondTitle).hasMatch(),
                 secondTitle.constData());
        QVERIFY(secondTitle.startsWith(firstTitle + ' '));
        QCOMPARE(linesLike(folder, renamedLine).size(), 2);
        anticheat.stopSupervision();
        QVERIFY(!timers.last()->isActive());
    }

    void findsNothingWithoutADisplay()
    {
        TestFolder folder;
        QScopedPointer<FakeGameProcess> game(startGame(folder, "Night Race"));
        QVERIFY2(game->waitForWindow() != 0, game->report());
        const QByteArray display = qgetenv("DISPLAY");
        // Unset only after the game has its window, since the game needs the display to open it.
        qunsetenv("DISPLAY");
        Anticheat anticheat;
        const bool found = anticheat.findGameWindow();
        // Put back before the check on found: a failing QVERIFY leaves the function, and any later
        // test would then run without a display.
        qputenv("DISPLAY", display);
        QVERIFY(!found);
        QVERIFY(anticheat.findGameWindow());
    }
};

QTEST_GUILESS_MAIN(TestAnticheat)
#include "test_anticheat.moc"
