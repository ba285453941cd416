/*
 * Works the launcher settings page through a real window: the path to the game, the reinstall
 * switch, the reset of the attribute files, and the shortcut. Answers to dialogs are queued on the
 * ScriptedDesktop before the click that opens them, since the click returns only after the dialogs
 * are done. The checks then compare the desktop's record with the stored settings, the log and the
 * files in the TestFolder. Settings have to be in settings.xml before the window is constructed,
 * because it sets up its widgets from them.
 */
#include "launchersettings.h"
#include "mainwindow.h"
#include "programnames.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// The settings are raw XML placed after the language element, so values must be fit for XML text
// as they are. Callers with nothing to add pass an empty array.
void startIn(const TestFolder &folder, const QByteArray &settings)
{
    folder.write(updaterProgramName(), "");
    folder.write("settings.xml", "<SETTINGS><language>en</language>" + settings + "</SETTINGS>");
}

// Returns the log from the last line equal to first, that line included, so output from start-up
// or an earlier click stays out. For the lines a, b, a, c and first = a it gives a, c. Only whole
// lines match: "reset_fe_attrib | path_to_game is null" does not move the start for
// "reset_fe_attrib". When the line is missing the list is empty, which fails the comparison with
// the expected lines.
QStringList linesAfter(const TestFolder &folder, const QString &first)
{
    const QStringList lines = folder.logLines();
    const int start = lines.lastIndexOf(first);
    return start < 0 ? QStringList() : lines.mid(start);
}

} // namespace

class TestMainWindowLauncherSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    // In both cases the field has to end up with the stored path: the new one after a choice, the
    // old one after cancelling.
    void changePathShowsWhatIsStored_data()
    {
        QTest::addColumn<bool>("chooseGame");
        QTest::newRow("game chosen") << true;
        QTest::newRow("dialog cancelled") << false;
    }
    void changePathShowsWhatIsStored()
    {
        QFETCH(bool, chooseGame);
        TestFolder folder;
        // Both places look like a game folder, with nfsw.exe beside GLOBAL. The new one has a
        // space in its name, which must come through unchanged.
        QDir().mkpath(folder.filePath("old/GLOBAL"));
        folder.write("old/nfsw.exe", "MZ");
        QDir().mkpath(folder.filePath("new game/GLOBAL"));
        folder.write("new game/nfsw.exe", "MZ");
        const QString oldPath = folder.filePath("old/nfsw.exe");
        startIn(folder, "<path_to_game>" + oldPath.toUtf8() + "</path_to_game>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        auto *field = child<QLineEdit>(window, "path_to_the_game");
        // A text that is stored nowhere. It must vanish even when the dialog is cancelled, which
        // shows that the field is refilled from the setting and not just left alone.
        field->setText("stale");
        desktop.shown.clear();
        // With no file answer queued, the dialog counts as cancelled.
        if (chooseGame)
            desktop.fileAnswers << folder.filePath("new game/nfsw.exe");
        click(window, "change_path_to_the_game");

        const QString expected = chooseGame ? folder.filePath("new game/nfsw.exe") : oldPath;
        QCOMPARE(getSettingsLauncher("path_to_game"), expected);
        QCOMPARE(field->text(), expected);
        // QLineEdit::setText leaves the cursor at the end, which would show the tail of a long
        // path. Position 0 shows its beginning, and the tooltip holds the whole.
        QCOMPARE(field->cursorPosition(), 0);
        QCOMPARE(field->toolTip(), expected);
        QVERIFY(folder.logLines().contains("change_path_to_the_game"));
        // The explanation comes first and the file dialog second, whether or not a file is chosen
        // then.
        QCOMPARE(desktop.shown.size(), 2);
        QVERIFY(desktop.shown[0].text.startsWith("Please indicate where the file \"nfsw.exe\" is located."));
        // Three line breaks make four lines.
        QCOMPARE(desktop.shown[0].text.count('\n'), 3);
        QCOMPARE(desktop.shown[1].kind, QString("file"));
        QCOMPARE(desktop.shown[1].title, QString("Specify the file \"nfsw.exe\" in the folder with the game"));
    }

    void reinstallSwitchFollowsTheSetting()
    {
        TestFolder folder;
        startIn(folder, "<reinstall_base_game>0</reinstall_base_game>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        auto *reinstall = child<QCheckBox>(window, "reinstall_check");
        QVERIFY(!reinstall->isChecked());
        reinstall->click();
        QCOMPARE(getSettingsLauncher("reinstall_base_game"), QString("1"));
        QVERIFY(reinstall->isChecked());
        // Read from the file itself, so the new value has reached the disk and not just the
        // program's memory.
        QVERIFY(folder.read("settings.xml").contains("<reinstall_base_game>1</reinstall_base_game>"));
        reinstall->click();
        QCOMPARE(getSettingsLauncher("reinstall_base_game"), QString("0"));
        QVERIFY(!reinstall->isChecked());
        // Out of step with the setting, a click still lands on the setting's opposite.
        reinstall->setChecked(true);
        // The stored value is still 0 here, as setChecked alone does not change it. The click
        // first unticks the box; the handler then turns the stored 0 into 1 and ticks the box
        // again to match.
        reinstall->click();
        QCOMPARE(getSettingsLauncher("reinstall_base_game"), QString("1"));
        QVERIFY(reinstall->isChecked());
    }

    // The other starting value: a stored 1 must show as a ticked box without any click.
    void switchStartsFromTheSetting()
    {
        TestFolder folder;
        startIn(folder, "<reinstall_base_game>1</reinstall_base_game>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(child<QCheckBox>(window, "reinstall_check")->isChecked());
    }

    // The rows follow the reset through its exits: the player's No, an empty game path, a missing
    // FE_ATTRIB.bin, and the full run. Each expected log ends where the handler should stop.
    void attributeReset_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("storePath");
        QTest::addColumn<bool>("withFiles");
        QTest::addColumn<QStringList>("log");
        // The folder does not exist yet while the rows are built, so %1 holds its place until the
        // test puts the real path in.
        const QString path = "reset_fe_attrib | path_FE_ATTRIB = %1/game/GLOBAL/FE_ATTRIB.bin";
        QTest::newRow("declined") << false << true << true << QStringList{"reset_fe_attrib"};
        QTest::newRow("no path") << true << false << true
                                 << QStringList{"reset_fe_attrib", "reset_fe_attrib | path_to_game is null"};
        QTest::newRow("no attribute file") << true << true << false
                                           << QStringList{"reset_fe_attrib", path,
                                                          "reset_fe_attrib | FE_ATTRIB does not exist"};
        QTest::newRow("both files") << true << true << true
                                    << QStringList{"reset_fe_attrib", path, "reset_fe_attrib | FE_ATTRIB exists",
                                                   "reset_fe_attrib | FE_ATTRIB.bin deleted",
                                                   "reset_fe_attrib | FE_ATTRIB.bin.default deleted",
                                                   "updateSettingsLauncher('skiped_FE_ATTRIB', '')"};
    }
    void attributeReset()
    {
        QFETCH(bool, answer);
        QFETCH(bool, storePath);
        QFETCH(bool, withFiles);
        QFETCH(QStringList, log);
        TestFolder folder;
        QDir().mkpath(folder.filePath("game/GLOBAL"));
        folder.write("game/nfsw.exe", "MZ");
        if (withFiles) {
            folder.write("game/GLOBAL/FE_ATTRIB.bin", "modded");
            folder.write("game/GLOBAL/FE_ATTRIB.bin.default", "pristine");
        } else {
            // The .default file is there in both branches. In the row without FE_ATTRIB.bin it
            // must survive, which shows that the handler stops before deleting either file.
            folder.write("game/GLOBAL/FE_ATTRIB.bin.default", "pristine");
        }
        const QByteArray path = storePath ? folder.filePath("game/nfsw.exe").toUtf8() : QByteArray();
        // The skip value starts out filled, so that a reset which empties it can be told from one
        // that leaves it alone.
        startIn(folder, "<path_to_game>" + path + "</path_to_game><skiped_FE_ATTRIB>abc123</skiped_FE_ATTRIB>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        desktop.shown.clear();
        // Queued before the click, which takes it while the question is open.
        desktop.answers.enqueue(answer);
        click(window, "reset_fe_attrib");

        // Puts the folder's path in place of %1. Lines without the marker come back unchanged,
        // though Qt prints a warning for them.
        for (QString &line : log)
            line = line.arg(folder.path());
        QCOMPARE(linesAfter(folder, "reset_fe_attrib"), log);
        // The English catalogue has no text for the question: its key shows.
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown[0].kind, QString("question"));
        QCOMPARE(desktop.shown[0].text, QString("reset FE_ATTRIB.bin"));
        // Enter keeps the files.
        QVERIFY(desktop.shown[0].noByDefault);
        // Deleting takes all three: a Yes, a stored path and an existing FE_ATTRIB.bin. In the row
        // without that file, withFiles is false and so is deleted: FE_ATTRIB.bin is absent, the
        // .default file remains and the setting keeps abc123.
        const bool deleted = answer && storePath && withFiles;
        QCOMPARE(QFileInfo::exists(folder.filePath("game/GLOBAL/FE_ATTRIB.bin")), withFiles && !deleted);
        QCOMPARE(QFileInfo::exists(folder.filePath("game/GLOBAL/FE_ATTRIB.bin.default")), !deleted);
        QCOMPARE(getSettingsLauncher("skiped_FE_ATTRIB"), deleted ? QString() : QString("abc123"));
    }

    void resetQuestionIsRussianInRussian()
    {
        TestFolder folder;
        // Written out here because startIn fixes the language to English.
        folder.write(updaterProgramName(), "");
        folder.write("settings.xml", "<SETTINGS><language>ru</language></SETTINGS>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        click(window, "reset_fe_attrib");
        // The start-up failure was recorded first, so the question is the last box, not the first.
        QCOMPARE(desktop.shown.last().text, QString("Вы действительно хотите восстановить FE_ATTRIB.bin?"));
    }

    void shortcutGoesWhereThePlayerSays()
    {
        TestFolder folder;
        startIn(folder, QByteArray());
        // The launcher's folder is the test's; the shell saves no link to a program that is not there.
        folder.write(launcherProgramName(), "");
        QDir().mkpath(folder.filePath("Desktop"));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        desktop.shown.clear();
        // The folder dialog takes this answer when the click opens it.
        desktop.folderAnswers << folder.filePath("Desktop");
        click(window, "create_shortcut");
        QCOMPARE(desktop.shown[0].kind, QString("folder"));
        QCOMPARE(desktop.shown[0].title, QString("Where to save the shortcut?"));
#ifdef Q_OS_WIN
        QCOMPARE(desktop.shown.size(), 1);
        // What the shell link holds is read back by the Windows platform tests.
        QVERIFY(QFileInfo(folder.filePath("Desktop/Velmora.lnk")).isFile());
#else
        // The number of boxes is not checked on this side, since a question about the applications
        // menu may follow the folder dialog.
        const QByteArray entry = folder.read("Desktop/Velmora.desktop");
        const QString launcherFolder = folder.path();
        // The line breaks on both ends pin down the whole line: the program's path in double
        // quotes, so that spaces in it hold together, and then the single argument j. The Path
        // line below carries no quotes.
        QVERIFY(entry.contains(("\nExec=\"" + launcherFolder + "/" + launcherProgramName() + "\" j\n").toUtf8()));
        QVERIFY(entry.contains(("\nPath=" + launcherFolder + "\n").toUtf8()));
#endif
    }

#ifndef Q_OS_WIN
    // After the folder the player chose, the applications menu, when the player wants it there;
    // an entry already in the menu is brought up to date without asking.
    void shortcutCanGoIntoTheMenu_data()
    {
        // The answer is No in the last two rows, yet the entry must be in the menu afterwards: an
        // existing entry is renewed and a chosen menu folder is written without the question. The
        // asked lists show that it did not come up.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("inMenuBefore");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("inMenuAfter");
        const QStringList folderOnly{"Where to save the shortcut?"};
        const QStringList both{"Where to save the shortcut?", "Also put the shortcut in the applications menu?"};
        QTest::newRow("yes") << "Desktop" << false << true << both << true;
        QTest::newRow("no") << "Desktop" << false << false << both << false;
        QTest::newRow("already in the menu") << "Desktop" << true << false << folderOnly << true;
        QTest::newRow("the menu chosen") << ".local/share/applications" << false << false << folderOnly << true;
    }
    void shortcutCanGoIntoTheMenu()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, inMenuBefore);
        QFETCH(bool, answer);
        QFETCH(QStringList, asked);
        QFETCH(bool, inMenuAfter);
        TestFolder folder;
        startIn(folder, QByteArray());
        QDir().mkpath(folder.filePath(chosen));
        const QString menuEntry = ".local/share/applications/Velmora.desktop";
        // The old entry has no Exec line, so finding one later shows that the entry was rewritten
        // and not just left in place.
        if (inMenuBefore)
            QVERIFY(writeFile(folder.filePath(menuEntry), "[Desktop Entry]\nName=an old one\n"));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        desktop.shown.clear();
        desktop.folderAnswers << folder.filePath(chosen);
        // Queued in each row, also where no question is expected; there it stays unused.
        desktop.answers << answer;
        click(window, "create_shortcut");
        QStringList shown;
        // A folder dialog is known by its title and a question by its text, so both fit into one
        // list that also checks their order.
        for (const ScriptedDesktop::Shown &box : desktop.shown)
            shown << (box.kind == "folder" ? box.title : box.text);
        QCOMPARE(shown, asked);
        QVERIFY(QFileInfo(folder.filePath(chosen + "/Velmora.desktop")).isFile());
        QCOMPARE(folder.read(menuEntry).contains("\nExec="), inMenuAfter);
        // The copy in the menu must equal the one in the chosen folder byte for byte, which also
        // rules out leftovers of the old entry.
        if (inMenuAfter)
            QCOMPARE(folder.read(menuEntry), folder.read(chosen + "/Velmora.desktop"));
    }
#endif

    // No folder answer is queued, so the dialog counts as cancelled and must leave no file behind.
    void cancelledShortcutDialogCreatesNothing()
    {
        TestFolder folder;
        startIn(folder, QByteArray());
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        // Taken after the window is built, because starting up may itself add files to the folder,
        // such as the log.
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        click(window, "create_shortcut");
        QCOMPARE(desktop.shown.last().kind, QString("folder"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // A cancelled dialog gives an empty folder name; joined with the file name it would point
        // at the root of the file system.
        QVERIFY(!QFileInfo::exists("/Velmora.desktop"));
    }
};

int main(int argc, char **argv)
{
    // These settings are local, so the tests run with the master service out of reach.
    return runWindowTest<TestMainWindowLauncherSettings>(argc, argv, unreachableHost());
}
#include "test_mainwindow_launchersettings.moc"
