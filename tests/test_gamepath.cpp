/*
 * Checks how LocalData finds the game executable: a stored path is accepted or the player is
 * asked, and the choice is written to the settings. ScriptedDesktop stands in for the dialogs,
 * giving the answers queued in fileAnswers and recording in shown what was displayed. Each test
 * makes its TestFolder first, since the settings and the log are read back from there.
 */
#include "launchersettings.h"
#include "localdata.h"
#include "scripteddesktop.h"
#include "testfolder.h"

#include <QDir>
#include <QtTest>

namespace {

// A game folder: the executable with GLOBAL beside it.
QString makeGame(const TestFolder &folder, const QString &relative)
{
    QDir().mkpath(folder.filePath(relative + "/GLOBAL"));
    folder.write(relative + "/nfsw.exe", "MZ");
    return folder.filePath(relative + "/nfsw.exe");
}

// Flattens the dialogs into "kind:text" in the order shown. The expected texts are all shorter
// than 30 characters, so they are compared whole; a longer one would be compared by its start
// only.
QStringList kinds(const ScriptedDesktop &desktop)
{
    QStringList result;
    for (const auto &shown : desktop.shown)
        result << shown.kind + ":" + shown.text.left(30);
    return result;
}

} // namespace

class TestGamePath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void validStoredPathAsksNothingUnlessForced_data()
    {
        QTest::addColumn<bool>("force");
        QTest::newRow("not forced") << false;
        QTest::newRow("forced") << true;
    }
    void validStoredPathAsksNothingUnlessForced()
    {
        QFETCH(bool, force);
        TestFolder folder;
        const QString game = makeGame(folder, "Need for Speed World");
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        updateSettingsLauncher("path_to_game", game);
        // Taken after the path is stored, so the later comparison catches any change to the file,
        // not just to the path.
        const QByteArray settings = folder.read("settings.xml");

        // A forced call with a cancelled dialog keeps the stored path.
        QCOMPARE(data.setPathToGame(force), !force);
        QCOMPARE(getSettingsLauncher("path_to_game"), game);
        QCOMPARE(folder.read("settings.xml"), settings);
        if (!force) {
            QVERIFY(desktop.shown.isEmpty());
            return;
        }
        QCOMPARE(kinds(desktop), (QStringList{"information:before_SetPathToGame", "file:NFS (nfsw.exe);"}));
        QCOMPARE(desktop.shown[1].title, QString("set_game_path"));
        QCOMPARE(desktop.shown[0].title, QString("Tavrix 2.4.1"));
    }

    void invalidStoredPathAsks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "";
        QTest::newRow("missing file") << "game/none.exe";
        QTest::newRow("a folder, not a file") << "game/GLOBAL";
        // This file exists and has the right name; only the missing GLOBAL rules it out.
        QTest::newRow("file without GLOBAL beside it") << "loose/nfsw.exe";
    }
    void invalidStoredPathAsks()
    {
        QFETCH(QString, stored);
        TestFolder folder;
        makeGame(folder, "game");
        QDir().mkpath(folder.filePath("loose"));
        folder.write("loose/nfsw.exe", "MZ");
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        // An empty row must stay empty: joined to the folder it would name the folder itself.
        const QString storedPath = stored.isEmpty() ? QString() : folder.filePath(stored);
        updateSettingsLauncher("path_to_game", storedPath);
        QVERIFY(!data.setPathToGame(false));
        QCOMPARE(kinds(desktop), (QStringList{"information:before_SetPathToGame", "file:NFS (nfsw.exe);"}));
        QCOMPARE(getSettingsLauncher("path_to_game"), storedPath);
    }

    void wrongChoiceIsExplainedAndAskedAgain()
    {
        TestFolder folder;
        QDir().mkpath(folder.filePath("Downloads"));
        folder.write("Downloads/nfsw.exe", "MZ");
        const QString game = makeGame(folder, "Games/NFS World");
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        // Answers are used in order. The first has no GLOBAL beside it, so the explanation and the
        // whole question come again before the second is taken.
        desktop.fileAnswers << folder.filePath("Downloads/nfsw.exe") << game;
        QVERIFY(data.setPathToGame(true));
        QCOMPARE(kinds(desktop), (QStringList{"information:before_SetPathToGame", "file:NFS (nfsw.exe);",
                                              "information:this_not_the_game_folder", "information:before_SetPathToGame",
                                              "file:NFS (nfsw.exe);"}));
        // Exactly what the dialog gave, spaces and all.
        QCOMPARE(getSettingsLauncher("path_to_game"), game);
        // The raw file is read as well, so the value is known to have reached the disk.
        QVERIFY(folder.read("settings.xml").contains(("<path_to_game>" + game + "</path_to_game>").toUtf8()));
        QVERIFY(folder.logLines().contains("updateSettingsLauncher('path_to_game', '" + game + "')"));
    }

    void onlyGlobalBesideTheChosenFileCounts()
    {
        TestFolder folder;
        QDir().mkpath(folder.filePath("game/GLOBAL"));
        // The name differs from nfsw.exe on purpose: GLOBAL beside the file is enough.
        folder.write("game/launcher.exe", "MZ");
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        desktop.fileAnswers << folder.filePath("game/launcher.exe");
        // No path was stored in this test, so even an unforced call asks.
        QVERIFY(data.setPathToGame(false));
        QCOMPARE(getSettingsLauncher("path_to_game"), folder.filePath("game/launcher.exe"));
    }
};

QTEST_GUILESS_MAIN(TestGamePath)
#include "test_gamepath.moc"
