/*
 * Opens and saves the game settings page in a real window, then compares the game's settings file
 * on disk with what the page, the log and the message boxes show. Clicking gs_button reads the
 * file, or makes it when there is none, and save_button meets whatever is on disk at that moment.
 * A test therefore chooses its case by when it writes the file: before the page is opened, or
 * between opening and saving. A save that fails has to leave both the file and the player's input
 * as they were.
 */
#include "diskofitsown.h"
#include "gamesettingsfixture.h"
#include "gamesettingspath.h"
#include "mainwindow.h"
#include "programnames.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>

namespace {

// A base class rather than a member or a function call: C++ constructs bases before members, so
// the files exist by the time Launcher's window is built and reads them.
struct LauncherFolder {
    explicit LauncherFolder(const TestFolder &folder)
    {
        folder.write(updaterProgramName(), "");
        folder.write("settings.xml", "<SETTINGS><language>en</language></SETTINGS>");
    }
};

// An English launcher in a fresh folder, its master service unreachable.
struct Launcher : LauncherFolder {
    explicit Launcher(const TestFolder &folder) : LauncherFolder(folder) {}
    // The desktop must stay declared before the window, which is given its address. Members are
    // destroyed in reverse order, so the pointer stays valid for the window's whole life.
    ScriptedDesktop desktop;
    MainWindow window{&desktop};
};

} // namespace

class TestMainWindowGameSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    // No game file exists at first. Opening the page logs that, writes the template in its place,
    // and shows the template's values.
    void firstUseMakesTheFileAndShowsIt()
    {
        TestFolder folder;
        Launcher launcher(folder);
        MainWindow &window = launcher.window;
        click(window, "settings_button");
        click(window, "gs_button");

        QCOMPARE(readGameFile(), templateContent());
        QCOMPARE(child<QStackedWidget>(window, "stackSettings")->currentIndex(), 1);
        // isHidden() tells whether the widget itself was hidden, whatever its parents are doing;
        // isVisible() would also depend on the window and the pages around it.
        QVERIFY(!child(window, "save_button")->isHidden());
        // The number 34 in the style sheet sets the selected one of the two buttons apart from the
        // other.
        QVERIFY(child(window, "gs_button")->styleSheet().contains("34"));
        QVERIFY(!child(window, "ls_button")->styleSheet().contains("34"));
        QCOMPARE(child<QLineEdit>(window, "screen_width")->text(), QString("1024"));
        QCOMPARE(child<QSlider>(window, "performancelevel")->value(), 2);
        // The requirement label and the detailed settings take each other's place. At performance
        // level 2 the label shows and asks for the maximum level; at level 5 with detailed values
        // in the file, as in valueOutsideTheListIsKept, the details show.
        QVERIFY(!child(window, "requirement")->isHidden());
        QVERIFY(child(window, "detailde_scroll")->isHidden());
        QCOMPARE(child<QLabel>(window, "requirement")->text(), QString("Requirement: max perfomance level"));
        const QStringList lines = folder.logLines();
        QVERIFY(lines.contains("on_gs_button_clicked | Couldn't open UserSettings.xml"));
        QVERIFY(lines.contains("on_gs_button_clicked | fixed"));
    }

    void savedPageIsWrittenAndReloaded()
    {
        TestFolder folder;
        Launcher launcher(folder);
        MainWindow &window = launcher.window;
        click(window, "gs_button");
        child<QLineEdit>(window, "screen_width")->setText("1920");
        // Level 5 meets the first requirement but the file still lacks the detailed values, so
        // after the save the label goes from asking for the level to asking for a restart.
        child<QSlider>(window, "performancelevel")->setValue(5);
        click(window, "save_button");

        QCOMPARE(elementText(readGameFile(), "screenwidth"), QString("1920"));
        QCOMPARE(elementText(readGameFile(), "performancelevel"), QString("5"));
        // The game has not written its detailed settings yet, so it must be restarted first.
        QCOMPARE(child<QLabel>(window, "requirement")->text(), QString("Requirement: restart the game"));
        QVERIFY(folder.logLines().contains("on_save_button_clicked()"));
    }

    void valueOutsideTheListIsKept()
    {
        TestFolder folder;
        Launcher launcher(folder);
        MainWindow &window = launcher.window;
        // The file is written before the page is opened, and level 5 with detailed values is
        // needed for the details to show. The list for carlodlevel has no entry for 2.
        writeGameFile(settingsFile(leaf("performancelevel", "5") + leaf("visualtreatment", "1")
                                   + leaf("carlodlevel", "2")));
        click(window, "gs_button");
        // An index of -1 means that no entry is selected. Saving must take this as unchanged and
        // keep the 2, not write an index or an empty value.
        QCOMPARE(child<QComboBox>(window, "car_detail")->currentIndex(), -1);
        QVERIFY(!child(window, "detailde_scroll")->isHidden());
        click(window, "save_button");
        QCOMPARE(elementText(readGameFile(), "carlodlevel"), QString("2"));
    }

    void unparsableFileIsNotTouched()
    {
        TestFolder folder;
        Launcher launcher(folder);
        MainWindow &window = launcher.window;
        click(window, "gs_button");
        // The closing tags of VideoConfig and Settings are missing. The page was filled from a
        // good file before, so the refusal shows that saving parses what is on disk now instead of
        // overwriting it.
        const QByteArray broken = "<Settings><VideoConfig><screenwidth>800</screenwidth>";
        writeGameFile(broken);
        child<QLineEdit>(window, "screen_width")->setText("1280");
        click(window, "save_button");
        QCOMPARE(readGameFile(), broken);
        // The page was not reloaded after the refused save, so the typed value is still there for
        // another try.
        QCOMPARE(child<QLineEdit>(window, "screen_width")->text(), QString("1280"));
        QVERIFY(folder.logLines().contains("on_save_button_clicked | Cannot parse the content"));
    }

    void deepFileIsNotTouched()
    {
        TestFolder folder;
        Launcher launcher(folder);
        MainWindow &window = launcher.window;
        // Elements nested 60000 deep. Opening the page still finds a brightness in such a file,
        // but saving refuses it as unparsable and leaves its bytes alone.
        const QByteArray deep = nestedSettingsFile(60000);
        writeGameFile(deep);
        click(window, "gs_button");
        QCOMPARE(child<QLineEdit>(window, "brightness")->text(), QString("52"));
        child<QLineEdit>(window, "brightness")->setText("70");
        // Compared after the save: the refusal goes to the log and adds no box.
        const QStringList before = launcher.desktop.texts();
        click(window, "save_button");
        QCOMPARE(readGameFile(), deep);
        QCOMPARE(child<QLineEdit>(window, "brightness")->text(), QString("70"));
        QVERIFY(folder.logLines().contains("on_save_button_clicked | Cannot parse the content"));
        QCOMPARE(launcher.desktop.texts(), before);
    }

    // A full disk keeps the file and the page, and the player learns what to do.
    void fullDiskIsTold()
    {
        TestFolder folder;
        const QString settingsFolder = QFileInfo(gameSettingsPath()).absolutePath();
        // The folder has to exist before a file system can be mounted on it.
        QVERIFY(QDir().mkpath(settingsFolder));
        // Declared ahead of the launcher, so the window is destroyed before the disk object is.
        const DiskOfItsOwn disk(settingsFolder, 256 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        Launcher launcher(folder);
        MainWindow &window = launcher.window;
        click(window, "gs_button");
        // The disk is filled after the page was opened, because that first opening still needs
        // room to write the template.
        fillTheDisk(settingsFolder);
        child<QLineEdit>(window, "screen_width")->setText("1920");
        const QStringList before = launcher.desktop.texts();
        click(window, "save_button");

        // The complete old content shows that the failed write did not truncate the file on its
        // way.
        QCOMPARE(readGameFile(), templateContent());
        QCOMPARE(child<QLineEdit>(window, "screen_width")->text(), QString("1920"));
        // Exactly one box is added to those before the save. It carries the system's own reason,
        // the path, and what the player can do.
        QCOMPARE(launcher.desktop.texts(),
                 before + QStringList{"The game settings could not be saved in " + gameSettingsPath()
                             + ": writing failed: No space left on device\nThe file keeps its previous settings and "
                               "the page keeps your changes. Free up space on that disk or make the file writable, "
                               "then save again."});
    }
};

int main(int argc, char **argv)
{
    // The game settings need no server, and an unreachable one keeps the runs independent of any
    // network.
    return runWindowTest<TestMainWindowGameSettings>(argc, argv, unreachableHost());
}

#include "test_mainwindow_gamesettings.moc"
