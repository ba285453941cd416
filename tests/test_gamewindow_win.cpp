/*
 * Checks a GameWindow made for a default GameCommand against real windows. The tests start copies
 * of a substitute game under chosen file names, wait for their windows, and then compare what
 * find, title and setTitle answer with two other views: what Win32Windows reports and the title
 * that the game itself writes to a file. Folders and processes belong to one test each, while the
 * GameWindow object is shared. As find goes by process name, an nfsw.exe already running from
 * elsewhere would upset the rows that expect no game.
 */
#include "codepagesample.h"
#include "fakegameprocess.h"
#include "gameprocess.h"
#include "gamewindow.h"
#include "testfolder.h"
#include "win32windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Matched letter for letter: a process called NFSW.exe must not be taken for this one.
const QString gameName = QStringLiteral("nfsw.exe");
const QString frameClass = QStringLiteral("GameFrame");

// The title as the game itself reads it with GetWindowTextW, from the file it writes.
QString titleSeenByTheGame(const TestFolder &folder, const QString &gameFolder)
{
    QString title = QString::fromUtf8(folder.read(gameFolder + "/fakegame-title.txt"));
    if (title.endsWith('\n'))
        title.chop(1);
    return title;
}

// A copy of the substitute game under the given file name, in a folder of its own.
std::unique_ptr<FakeGameProcess> startCopy(const TestFolder &folder, const QString &gameFolder, const QString &name,
                                           const QString &title = QStringLiteral("Night Race"),
                                           QProcessEnvironment settings = {})
{
    QDir().mkpath(folder.filePath(gameFolder));
    const QString program = folder.filePath(gameFolder + "/" + name);
    // QFile::copy never overwrites, so a copy already in the folder is used again instead of
    // counting as a failure. Null means that the copy could not be made, and the tests check for
    // it before they use the process.
    if (!QFile::exists(program) && !QFile::copy(FAKEGAME_BINARY, program))
        return nullptr;
    // Set last, so the title parameter wins over a FAKEGAME_TITLE already in the settings.
    settings.insert("FAKEGAME_TITLE", title);
    return std::make_unique<FakeGameProcess>(program, folder.filePath(gameFolder), settings);
}

QString snapshotNameOf(DWORD processId)
{
    for (const auto &entry : Win32Windows::processSnapshot()) {
        if (entry.first == processId)
            return entry.second;
    }
    return QString();
}

GameWindow::Handle handleOf(uint32_t window)
{
    return GameWindow::Handle(Win32Windows::fromId(window));
}

} // namespace

class TestGameWindowWin : public QObject
{
    Q_OBJECT

    // The game as the Windows launcher starts it, without Wine's help.
    const std::unique_ptr<GameWindow> system = GameWindow::of(GameCommand());

private slots:
    void find_data()
    {
        // Owner is an index into programs, and -1 means that find must fail. For NFSW.exe followed
        // by nfsw.exe it is 1: the first copy has a GameFrame window too, but the wrong name.
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<int>("owner");
        QTest::newRow("the game") << QStringList{"nfsw.exe"} << 0;
        QTest::newRow("no game running") << QStringList{} << -1;
        QTest::newRow("another program's GameFrame window") << QStringList{"other.exe"} << -1;
        QTest::newRow("the name in other letter case") << QStringList{"NFSW.exe"} << -1;
        QTest::newRow("the game after another program") << QStringList{"other.exe", "nfsw.exe"} << 1;
        QTest::newRow("the game before another program") << QStringList{"nfsw.exe", "other.exe"} << 0;
        QTest::newRow("the game after its upper-case copy") << QStringList{"NFSW.exe", "nfsw.exe"} << 1;
    }
    void find()
    {
        QFETCH(QStringList, programs);
        QFETCH(int, owner);
        TestFolder folder;
        std::vector<std::unique_ptr<FakeGameProcess>> games;
        std::vector<uint32_t> windows;
        for (int i = 0; i < programs.size(); ++i) {
            // Each copy gets a folder named after its index. NFSW.exe and nfsw.exe would be one
            // and the same file in a shared folder where the file system ignores letter case.
            games.push_back(startCopy(folder, QString::number(i), programs.at(i)));
            QVERIFY(games.back());
            windows.push_back(games.back()->waitForWindow());
            QVERIFY2(windows.back() != 0, games.back()->report());
            // Windows and Wine alike give a process the name of its file as it was started,
            // letter case kept: the copy started as NFSW.exe is "NFSW.exe" in the snapshot.
            QCOMPARE(snapshotNameOf(DWORD(games.back()->process.processId())), programs.at(i));
        }

        GameWindow::Handle window = 0;
        // Compared before the early return, so the rows with owner -1 still check that find
        // reports failure.
        QCOMPARE(system->find(gameName, frameClass, window), owner >= 0);
        if (owner < 0)
            return;
        const DWORD gameId = DWORD(games.at(size_t(owner))->process.processId());
        QCOMPARE(Win32Windows::ownerOf(HWND(window)), gameId);
        QCOMPARE(Win32Windows::classOf(HWND(window)), frameClass);
        QCOMPARE(window, handleOf(windows.at(size_t(owner))));
        // The game's hidden helper window, made first, is not taken for its main window.
        const HWND helper = Win32Windows::hiddenOfClass(gameId, "GameHelper");
        // Without a real helper window the next check would prove nothing, as a null handle
        // differs from the found one anyway.
        QVERIFY(helper);
        QVERIFY(GameWindow::Handle(helper) != window);
    }

    // With two games the first in snapshot order wins; which one that is, the system decides.
    void twoGamesTheFirstInSnapshotOrderWins()
    {
        TestFolder folder;
        auto first = startCopy(folder, "a", gameName, "First");
        auto second = startCopy(folder, "b", gameName, "Second");
        QVERIFY(first && second);
        QVERIFY2(first->waitForWindow() != 0, first->report());
        QVERIFY2(second->waitForWindow() != 0, second->report());
        QList<DWORD> order;
        for (const auto &entry : Win32Windows::processSnapshot()) {
            if (entry.second == gameName)
                order.append(entry.first);
        }
        // Exactly the two started here: with a third nfsw.exe in the snapshot, the winner might be
        // neither of them.
        QCOMPARE(order.size(), 2);

        GameWindow::Handle window = 0;
        QVERIFY(system->find(gameName, frameClass, window));
        QCOMPARE(Win32Windows::ownerOf(HWND(window)), order.first());

        FakeGameProcess *winner = DWORD(first->process.processId()) == order.first() ? first.get() : second.get();
        FakeGameProcess *other = winner == first.get() ? second.get() : first.get();
        winner->kill();
        // The variable still holds the dead winner's handle; find has to replace it with the
        // survivor's.
        QVERIFY(system->find(gameName, frameClass, window));
        QCOMPARE(Win32Windows::ownerOf(HWND(window)), DWORD(other->process.processId()));
        other->kill();
        QVERIFY(!system->find(gameName, frameClass, window));
    }

    void titleIsReadInTheSystemCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QByteArray>("expected");
        const CodePageSample sample = codePageSample();
        QTest::newRow("plain") << "Night Race" << 254 << QByteArray("Night Race");
        QTest::newRow("letters of the system code page") << sample.text << 254 << sample.bytes;
        QTest::newRow("empty") << "" << 254 << QByteArray();
        // The limit counts the bytes returned: 300 letters are cut to 254.
        QTest::newRow("longer than the limit") << QString(300, 'L') << 254 << QByteArray(254, 'L');
        QTest::newRow("cut to a shorter limit") << "Night Race" << 5 << QByteArray("Night");
    }
    void titleIsReadInTheSystemCodePage()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(QByteArray, expected);
        // Null marks a code page without a sample. The row with an empty title is not skipped,
        // because a QString made from "" is empty but not null.
        if (text.isNull())
            QSKIP(qPrintable(QString("no sample text for code page %1").arg(codePageSample().codePage)));
        TestFolder folder;
        auto game = startCopy(folder, "game", gameName, text);
        QVERIFY(game);
        const uint32_t window = game->waitForWindow();
        QVERIFY2(window != 0, game->report());
        QTRY_COMPARE(titleSeenByTheGame(folder, "game"), text);

        QCOMPARE(system->title(handleOf(window), maxLength), expected);
    }

    void setTitleShowsInTheGameAsUnicode_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("seenByTheGame");
        const CodePageSample sample = codePageSample();
        QTest::newRow("plain") << QByteArray("Night Race 7Ab3xYz09Qrs") << "Night Race 7Ab3xYz09Qrs";
        // The suffix is added only to a real sample: null plus a suffix would no longer be null,
        // and the test would run instead of being skipped.
        QTest::newRow("letters of the system code page")
            << sample.bytes + " 7Ab3xYz09Qrs" << (sample.text.isNull() ? QString() : sample.text + " 7Ab3xYz09Qrs");
    }
    void setTitleShowsInTheGameAsUnicode()
    {
        QFETCH(QByteArray, title);
        QFETCH(QString, seenByTheGame);
        if (seenByTheGame.isNull())
            QSKIP(qPrintable(QString("no sample text for code page %1").arg(codePageSample().codePage)));
        TestFolder folder;
        auto game = startCopy(folder, "game", gameName, "Before");
        QVERIFY(game);
        const uint32_t window = game->waitForWindow();
        QVERIFY2(window != 0, game->report());
        // Seeing the old title first proves that the later text comes from setTitle and not from
        // the start.
        QTRY_COMPARE(titleSeenByTheGame(folder, "game"), QString("Before"));

        QVERIFY(system->setTitle(handleOf(window), title));
        QTRY_COMPARE(titleSeenByTheGame(folder, "game"), seenByTheGame);
        QCOMPARE(system->title(handleOf(window), 254), title);
    }

    // A game loading its data answers no message for a while: the launcher does not wait
    // for it, and a later try sets the title once the game answers again.
    void aBusyGameDoesNotHoldUpTheLauncher()
    {
        TestFolder folder;
        QProcessEnvironment busyFor;
        busyFor.insert("FAKEGAME_BUSY_MS", "6000");
        auto game = startCopy(folder, "game", gameName, "Loading", busyFor);
        QVERIFY(game);
        const uint32_t window = game->waitForWindow();
        QVERIFY2(window != 0, game->report());
        QElapsedTimer busy;
        // The clock starts once the window has been noticed, so the bounds below leave room around
        // the 6000 ms the game is told to stay busy.
        busy.start();

        // Reading the title must work even while the game answers no messages; only the change is
        // refused.
        QCOMPARE(system->title(handleOf(window), 254), QByteArray("Loading"));
        QVERIFY(!system->setTitle(handleOf(window), "Loading 7Ab3xYz09Qrs"));
        // Both calls together get 3000 ms, half the busy time, so a setTitle that waited for the
        // game to wake would be caught.
        QVERIFY2(busy.elapsed() < 3000, qPrintable(QString::number(busy.elapsed())));
        QCOMPARE(titleSeenByTheGame(folder, "game"), QString("Loading"));

        QTRY_VERIFY_WITH_TIMEOUT(system->setTitle(handleOf(window), "Loading 7Ab3xYz09Qrs"), 20000);
        // A success before 4000 ms would suggest that the game was not busy and that the refusal
        // above had some other cause.
        QVERIFY2(busy.elapsed() > 4000, qPrintable(QString::number(busy.elapsed())));
        QCOMPARE(titleSeenByTheGame(folder, "game"), QString("Loading 7Ab3xYz09Qrs"));
    }

    void aWindowThatIsGoneHasNoTitle()
    {
        TestFolder folder;
        auto game = startCopy(folder, "game", gameName);
        QVERIFY(game);
        QVERIFY2(game->waitForWindow() != 0, game->report());
        GameWindow::Handle window = 0;
        QVERIFY(system->find(gameName, frameClass, window));
        QCOMPARE(system->title(window, 254), QByteArray("Night Race"));
        // The handle outlives its window on purpose. The checks after this are made once, without
        // retries, so the window has to be gone when kill returns.
        game->kill();

        QCOMPARE(system->title(window, 254), QByteArray());
        QVERIFY(!system->setTitle(window, "Night Race 7Ab3xYz09Qrs"));
        QVERIFY(!system->find(gameName, frameClass, window));
    }
};

QTEST_GUILESS_MAIN(TestGameWindowWin)
#include "test_gamewindow_win.moc"
