#include "launchersettings.h"
#include "localdata.h"
#include "scripteddesktop.h"
#include "testfolder.h"

#include <QDir>
#include <QtTest>

// Where the game's two pickers open: the game path dialog and the base game's folder dialog.
class TestPickerFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void pickersOpenInTheGameFolderOrHome_data()
    {
        QTest::addColumn<QString>("gamePath"); // below the test folder; empty for none
        QTest::addColumn<QString>("opensIn");  // "home", or the folder below the test folder
        QTest::newRow("no game path") << "" << "home";
        QTest::newRow("game folder there") << "player/Games/NFSW/nfsw.exe" << "player/Games/NFSW/";
        QTest::newRow("game folder gone") << "player/Removed/nfsw.exe" << "home";
        QTest::newRow("game path without a folder") << "nfsw.exe" << "home";
    }
    void pickersOpenInTheGameFolderOrHome()
    {
        QFETCH(QString, gamePath);
        QFETCH(QString, opensIn);
        TestFolder folder;
        // The launcher's folder is not the player's home, as in an installed launcher.
        const QString home = folder.filePath("player");
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
        QDir().mkpath(folder.filePath("player/Games/NFSW"));
        const QString launcherFolder = QDir::currentPath();
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        // An absolute path the way a dialog gives it; a bare name the way a hand-edited file may.
        updateSettingsLauncher("path_to_game", gamePath.isEmpty() || !gamePath.contains('/') ? gamePath : folder.filePath(gamePath));
        const QString expected = opensIn == "home" ? QDir::homePath() : folder.filePath(opensIn);

        QVERIFY(!data.setPathToGame(true));
        desktop.answers << true;
        QVERIFY(!data.installBaseGame("http://127.0.0.1:1/GameBaseFiles.zip"));
        QStringList openedIn;
        for (const ScriptedDesktop::Shown &shown : desktop.shown) {
            if (shown.kind == "file" || shown.kind == "folder")
                openedIn << shown.kind + " " + shown.startFolder;
        }
        QCOMPARE(openedIn, (QStringList{"file " + expected, "folder " + expected}));
        QVERIFY(QDir(expected) != QDir(launcherFolder));
    }
};

QTEST_GUILESS_MAIN(TestPickerFolder)
#include "test_pickerfolder.moc"
