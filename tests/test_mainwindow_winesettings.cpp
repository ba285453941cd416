/*
 * Drives the real main window through its Wine build and Wine prefix boxes and checks what the
 * player sees against what is saved and logged. A test lays out programs and variables in a folder
 * of its own, opens the page, picks an entry from the keyboard, then compares the boxes, the
 * messages caught by the scripted desktop, wine.conf and the log. The folder and the environment
 * have to be ready before the page is opened, as its first entries are checked without any
 * refresh. In the test data "@" stands for the test folder, and in() puts the real path there.
 */
#include "gameprocess.h"
#include "gamesettingsfixture.h"
#include "gamesettingspath.h"
#include "launcherfolders.h"
#include "mainwindow.h"
#include "programnames.h"
#include "scopedvariable.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"
#include "winechoice_linux.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>

#include <optional>

#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path lies under what Launcher sets as XDG_DATA_HOME, while the Heroic one below lies under
// .config of the home folder.
const QString lutrisWine = "@/xdg-data/lutris/runners/wine/lutris-7.2/bin/wine";
const QString heroicWine = "@/.config/heroic/tools/wine/Wine-GE-8/bin/wine";

// Replaces every "@", not just a leading one, so whole messages that name several paths can go
// through it too. The path is taken by value, which leaves the shared constants as they are.
QString in(const TestFolder &folder, QString path)
{
    return path.replace("@", folder.path());
}

QStringList in(const TestFolder &folder, QStringList paths)
{
    for (QString &path : paths)
        path = in(folder, path);
    return paths;
}

// The default script does nothing and succeeds, which is enough for a build that only has to be
// found. A failed QVERIFY in a helper like this one returns from the helper, not from the test
// that called it.
void writeProgram(const QString &path, const QByteArray &script = "#!/bin/sh\nexit 0\n")
{
    QVERIFY(writeFile(path, script, true));
}

// A launcher in the test folder whose system Wine and other launchers' builds are the test's own.
struct Launcher {
    // PATH becomes the bin folder alone, so a Wine installed on this system is not found, and
    // "@/bin/wine" in the programs plays the system's Wine. Create this before Window, so that the
    // page opens with these variables in force.
    Launcher(const TestFolder &folder, const QByteArray &language, const QStringList &programs)
        : dataHome("XDG_DATA_HOME", QFile::encodeName(folder.filePath("xdg-data")))
        , searchPath("PATH", QFile::encodeName(folder.filePath("bin")))
        , usualPrefix("WINEPREFIX", QFile::encodeName(folder.filePath("usual prefix")))
    {
        // Made even when no program goes into it, so the search path names a folder that exists
        // but is empty.
        QVERIFY(QDir().mkpath(folder.filePath("bin")));
        for (const QString &program : programs)
            writeProgram(in(folder, program));
        folder.write(updaterProgramName(), "");
        folder.write("settings.xml", "<SETTINGS><language>" + language + "</language></SETTINGS>");
    }
    // These belong to the struct so that they last as long as the test: a Launcher declared before
    // the page is destroyed after it.
    ScopedVariable dataHome;
    ScopedVariable searchPath;
    ScopedVariable usualPrefix;
};

// The launcher settings page, shown as the player opens it.
struct Window {
    // Runs once both members exist, and leaves the page open with nothing recorded on the desktop.
    Window()
    {
        // Past the loading page, which tells that the master service is unreachable.
        child<QStackedWidget>(window, "StatusFrame")->setCurrentIndex(0);
        click(window, "settings_button");
        QCoreApplication::processEvents();
        // Drops whatever was shown while the window opened, so the tests can count messages from
        // zero.
        desktop.shown.clear();
    }
    QComboBox *builds() { return child<QComboBox>(window, "wine_build"); }
    QComboBox *prefixes() { return child<QComboBox>(window, "wine_prefix"); }
    // Must stay declared before the window, which is given its address: members are made in this
    // order and destroyed in reverse, so the window never outlives its desktop.
    ScriptedDesktop desktop;
    MainWindow window{&desktop};
};

// An entry in full, as its tool tip gives it; the page cuts long ones where it draws them.
QString entry(QComboBox *box, int index)
{
    const QString tip = box->itemData(index, Qt::ToolTipRole).toString();
    return tip.isEmpty() ? box->itemText(index) : tip;
}

// With nothing selected the index is -1, for which Qt gives no tool tip and no text, so the result
// is an empty string.
QString current(QComboBox *box)
{
    return entry(box, box->currentIndex());
}

// The entries, but for the builds this system may keep in /opt.
QStringList entries(QComboBox *box)
{
    // Once an /opt build is left out, positions here no longer match those in the box. Compare
    // texts, or search the box itself, rather than carry an index from one to the other.
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) {
        if (!entry(box, i).startsWith("/opt/"))
            texts << entry(box, i);
    }
    return texts;
}

// As the player picks an entry: in the open list, with the keyboard.
void pick(QComboBox *box, int index)
{
    // Setting the index of the box by code would not send the activated signal, which Qt keeps for
    // a choice made by the user. Whatever the page does directly in answer to the key press has
    // ended when this returns.
    box->showPopup();
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    // Only moves the mark within the open list; the box takes the entry over when Return is
    // pressed.
    list->setCurrentIndex(box->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

// Looks for the full text, as entry() gives it, and picks the first match. QFAIL is reached only
// when the loop has found none.
void pick(QComboBox *box, const QString &text)
{
    for (int i = 0; i < box->count(); ++i) {
        if (entry(box, i) == text)
            return pick(box, i);
    }
    QFAIL(qPrintable("no entry " + text));
}

// The start of a 32-bit Windows program, as far as the launcher reads it.
QByteArray windowsI386Header()
{
    // 64 bytes of DOS header, with "MZ" at the start. The field at 0x3c holds the offset of the PE
    // header, here 0x40, which is just past these 64 bytes.
    QByteArray header(0x40, '\0');
    header.replace(0, 2, "MZ");
    header[0x3c] = 0x40;
    // The length is given because the text holds zero bytes, at the first of which it would
    // otherwise end. After the four signature bytes comes the machine type 0x014c, low byte first,
    // which means i386.
    return header + QByteArray("PE\0\0\x4c\x01", 6);
}

QString userName()
{
    // LOGNAME counts only when USER is not set at all. A USER that is set but empty gives an empty
    // name, and the password database is asked instead.
    const QString name = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    return name.isEmpty() ? QFile::decodeName(::getpwuid(::getuid())->pw_name) : name;
}

// A folder made read-only where it stands, with what it holds, while this lives.
struct ReadOnlyFolder {
    // Permission bits would not hold back root, who can write regardless of them; a read-only
    // mount does. Check mounted and readOnly before relying on it, since a failure is only noted
    // here.
    explicit ReadOnlyFolder(const QString &folder) : path(QFile::encodeName(folder))
    {
        // Binds the folder onto itself, so that it becomes a mount of its own whose flags can
        // change without touching the file system around it.
        mounted = ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0;
        // Linux ignores the read-only flag on the first bind, so it takes this second call to set
        // it.
        if (mounted && ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            readOnly = false;
    }
    ~ReadOnlyFolder()
    {
        // Detaches at once even if a file in the folder is still open. The folder can then be
        // written again, and so removed.
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    QByteArray path;
    bool mounted = false;
    // Stays true when the first mount fails, so it means something only together with mounted.
    bool readOnly = true;
};

// Ends what Wine still runs in the prefix, and the server's socket folder, named after the
// prefix, in the temporary folder, so nothing of the test stays behind.
void stopWine(const QString &prefix)
{
    // First -k ends the server of this prefix, then -w waits until it is really gone. Each call
    // gets at most 30 seconds.
    for (const QString &option : {QString("-k"), QString("-w")}) {
        QProcess server;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("WINEPREFIX", prefix);
        server.setProcessEnvironment(environment);
        server.start("wineserver", {option});
        server.waitForFinished(30000);
    }
    struct stat status;
    // The server folder is named after the device and inode of the prefix, so without the prefix
    // it cannot be told. Call this while the prefix still exists.
    if (::stat(QFile::encodeName(prefix).constData(), &status) != 0)
        return;
    // Both numbers are in hexadecimal: device 2050 and inode 6699 give "server-802-1a2b".
    const QString serverFolder = QString("server-%1-%2").arg(qulonglong(status.st_dev), 0, 16).arg(qulonglong(status.st_ino), 0, 16);
    const QDir temporary(QDir::tempPath());
    for (const QString &folder : temporary.entryList({"wine-*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir wineFolder(temporary.filePath(folder));
        // Touches only a Wine folder that holds the server of this prefix. The rmdir succeeds only
        // on an empty folder, so one that also serves other prefixes stays.
        if (wineFolder.exists(serverFolder) && QDir(wineFolder.filePath(serverFolder)).removeRecursively())
            temporary.rmdir(folder);
    }
}

} // namespace

// Qt Test runs a slot once for each row of the function with the same name and "_data", so every
// row starts with a new folder and a new window.
class TestMainWindowWineSettings : public QObject
{
    Q_OBJECT

private slots:
    // Resources linked in from a static library are not registered by themselves, and this call
    // sees to it.
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void buildsFoundAreListed_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("listed");
        // An index into the listed column, not into the box, which may also hold /opt builds.
        QTest::addColumn<int>("selected");
        const QStringList all{"@/bin/wine", lutrisWine, heroicWine};
        const QStringList launchers{lutrisWine, heroicWine};
        const QString system = "@/bin/wine (system)";
        const QString lutris = lutrisWine + " (Lutris)";
        const QString heroic = heroicWine + " (Heroic)";
        QTest::newRow("system and two launchers") << QByteArray("en") << all << "" << QStringList{system, lutris, heroic, "Choose…"} << 0;
        QTest::newRow("in Russian") << QByteArray("ru") << all << ""
                                    << QStringList{"@/bin/wine (системный)", lutris, heroic, "Выбрать…"} << 0;
        QTest::newRow("a launcher's build chosen") << QByteArray("en") << all << lutrisWine
                                                   << QStringList{system, lutris, heroic, "Choose…"} << 1;
        QTest::newRow("only wine64 on the search path") << QByteArray("en") << QStringList{"@/bin/wine64"} << ""
                                                        << QStringList{"@/bin/wine64 (system)", "Choose…"} << 0;
        // With no wine in bin nothing is in effect, and a line saying so stands first and is
        // selected, although two builds could be chosen.
        QTest::newRow("builds found, none in effect") << QByteArray("en") << launchers << ""
                                                      << QStringList{"No Wine chosen", lutris, heroic, "Choose…"} << 0;
        // A saved build that no longer exists is still shown, after the three found ones and
        // before "Choose…", hence index 3.
        QTest::newRow("chosen build gone") << QByteArray("en") << all << "@/gone/bin/wine"
                                           << QStringList{system, lutris, heroic, "@/gone/bin/wine (not found)", "Choose…"} << 3;
        QTest::newRow("nothing found") << QByteArray("en") << QStringList() << ""
                                       << QStringList{"No Wine found", "Choose…"} << 0;
    }
    void buildsFoundAreListed()
    {
        QFETCH(QByteArray, language);
        QFETCH(QStringList, programs);
        QFETCH(QString, chosen);
        QFETCH(QStringList, listed);
        QFETCH(int, selected);
        TestFolder folder;
        Launcher launcher(folder, language, programs);
        QString error;
        // Saved before the page opens, so that the page finds it. The rows with an empty path save
        // a choice that names no program.
        QVERIFY2(saveWineChoice({in(folder, chosen), false}, error), qPrintable(error));
        Window page;
        QComboBox *builds = page.builds();

        QCOMPARE(entries(builds), in(folder, listed));
        // Compares texts because the position in the box may differ. An index out of range would
        // give an empty string here and fail the comparison, not stop the program.
        QCOMPARE(current(builds), in(folder, listed).value(selected));
        QCOMPARE(builds->toolTip(), current(builds));
        QVERIFY(builds->isEnabled());
        // The home folder shows as ~.
        const int lutris = builds->findData(in(folder, lutrisWine));
        if (lutris >= 0)
            QVERIFY(builds->itemText(lutris).startsWith("~/xdg-data/lutris/runners/wine/lutris-7.2/bin/wine"));
    }

    void choosingABuildIsSavedAndStartsTheGame()
    {
        TestFolder folder;
        Launcher launcher(folder, "en", {"@/bin/wine", lutrisWine, heroicWine});
        QVERIFY(writeFile(folder.filePath("game/nfsw.exe"), windowsI386Header()));
        Window page;
        // The command before any choice: the wine on the search path. The same call after the pick
        // has to give the chosen build, though it is handed nothing from the page.
        QCOMPARE(gameCommand(folder.filePath("game/nfsw.exe"), {}).program, folder.filePath("bin/wine"));

        pick(page.builds(), in(folder, lutrisWine) + " (Lutris)");
        QCOMPARE(loadWineChoice().program, in(folder, lutrisWine));
        // The line end is part of the match, so a longer path that merely starts the same would
        // not pass.
        QVERIFY(folder.read("wine.conf").contains(("program=" + in(folder, lutrisWine) + "\n").toUtf8()));
        QCOMPARE(gameCommand(folder.filePath("game/nfsw.exe"), {}).program, in(folder, lutrisWine));
        QCOMPARE(current(page.builds()), in(folder, lutrisWine) + " (Lutris)");
        QVERIFY(folder.logLines().contains("Wine ## Wine build chosen: " + in(folder, lutrisWine)));
        QVERIFY(page.desktop.shown.isEmpty());
    }

    void chooseAsksForAProgram_data()
    {
        QTest::addColumn<QString>("answer");
        // What must be saved; empty means that nothing may be. In the same way an empty box column
        // means that no message follows the file question.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("box");
        QTest::newRow("a build of its own") << "@/custom/bin/wine" << "@/custom/bin/wine" << "@/custom/bin/wine (chosen)" << "";
        QTest::newRow("a build already listed") << lutrisWine << lutrisWine << lutrisWine + " (Lutris)" << "";
        QTest::newRow("cancelled") << "" << "" << "@/bin/wine (system)" << "";
        QTest::newRow("not a program") << "@/custom/readme.txt" << "" << "@/bin/wine (system)"
                                       << "@/custom/readme.txt is not a program that can be run.\n"
                                          "Choose the wine program in the bin folder of a Wine build.";
    }
    void chooseAsksForAProgram()
    {
        QFETCH(QString, answer);
        QFETCH(QString, program);
        QFETCH(QString, shown);
        QFETCH(QString, box);
        TestFolder folder;
        Launcher launcher(folder, "en", {"@/bin/wine", lutrisWine, "@/custom/bin/wine"});
        QVERIFY(writeFile(folder.filePath("custom/readme.txt"), "not a program"));
        Window page;
        // For the cancelled row no answer is queued, and the file question is expected to come
        // back without a file.
        if (!answer.isEmpty())
            page.desktop.fileAnswers << in(folder, answer);
        pick(page.builds(), "Choose…");

        QCOMPARE(page.desktop.shown.value(0).kind, QString("file"));
        QCOMPARE(page.desktop.shown.value(0).title, QString("Choose the Wine program (bin/wine of a Wine build)"));
        QCOMPARE(page.desktop.shown.value(0).text, QString("Wine (wine*)"));
        // The file question is always the first thing shown. Only a refused file adds a second,
        // the message that explains why.
        QCOMPARE(page.desktop.shown.size(), box.isEmpty() ? 1 : 2);
        if (!box.isEmpty())
            QCOMPARE(page.desktop.shown[1].text, in(folder, box));
        QCOMPARE(loadWineChoice().program, in(folder, program));
        // Cancelling or choosing a wrong file must not even create the settings file.
        QCOMPARE(QFileInfo::exists(folder.filePath("wine.conf")), !program.isEmpty());
        QComboBox *builds = page.builds();
        QCOMPARE(current(builds), in(folder, shown));
        // A build that was listed already is selected where it stands and does not get a second
        // entry.
        QCOMPARE(entries(builds).count(in(folder, shown)), 1);
        QCOMPARE(entries(builds).last(), QString("Choose…"));
    }

    void overrideIsShownAndWins()
    {
        TestFolder folder;
        Launcher launcher(folder, "en", {"@/bin/wine", lutrisWine});
        QString error;
        // A different build is saved first, so the test shows that the variable outranks a saved
        // choice and not just an empty one.
        QVERIFY2(saveWineChoice({in(folder, lutrisWine), false}, error), qPrintable(error));
        ScopedVariable override("TAVRIX_WINE", "/srv/wine-9/bin/wine");
        Window page;
        QComboBox *builds = page.builds();
        // The variable's build is the single entry, without even "Choose…", and the test never
        // creates the path it names.
        QCOMPARE(entries(builds), QStringList{"TAVRIX_WINE: /srv/wine-9/bin/wine"});
        QCOMPARE(builds->currentText(), QString("TAVRIX_WINE: /srv/wine-9/bin/wine"));
        QVERIFY(!builds->isEnabled());
        QVERIFY(page.prefixes()->isEnabled());
    }

    void captionsFollowTheLanguage()
    {
        TestFolder folder;
        Launcher launcher(folder, "en", {"@/bin/wine"});
        Window page;
        QLabel *caption = nullptr;
        // Found by its English text, and the pointer is kept because that text is gone once the
        // language changes.
        for (QLabel *label : page.window.findChildren<QLabel *>()) {
            if (label->text() == "Wine build:")
                caption = label;
        }
        QVERIFY(caption);
        // entries() reads the full paths from the tool tips, while the text of the item has the
        // caption and the shortened path. The extra parentheses keep the commas of the list from
        // splitting the macro's arguments.
        QCOMPARE(entries(page.prefixes()), (QStringList{folder.filePath("usual prefix"), folder.filePath("wineprefix")}));
        QCOMPARE(page.prefixes()->itemText(1), QString("The game's own: ~/wineprefix"));
        click(page.window, "change_lang_ru2");
        // Waits for the caption to change; the boxes are then compared at once, so they have to be
        // translated by that time.
        QTRY_COMPARE(caption->text(), QString("Сборка Wine:"));
        QCOMPARE(page.prefixes()->itemText(0), QString("Ваш обычный: ~/usual prefix"));
        QCOMPARE(page.builds()->itemText(page.builds()->count() - 1), QString("Выбрать…"));
    }

    // The real Wine makes the prefix while the page tells that it works; the game settings page
    // then edits the file in it, where the game under Wine reads it.
    void ownPrefixIsMadeByWine()
    {
        // Launcher is not used in this test, as it would hide the installed Wine from the search
        // path.
        const QString wine = QStandardPaths::findExecutable("wine");
        if (wine.isEmpty() || QStandardPaths::findExecutable("wineserver").isEmpty())
            QSKIP("Wine is not installed (Debian: apt-get install wine wine64)");
        TestFolder folder;
        folder.write(updaterProgramName(), "");
        folder.write("settings.xml", "<SETTINGS><language>en</language></SETTINGS>");
        ScopedVariable usualPrefix("WINEPREFIX", QFile::encodeName(folder.filePath("usual prefix")));
        ScopedVariable quiet("WINEDEBUG", "-all");
        // Turns off Wine's .NET and HTML parts, so that it does not stop to offer their downloads
        // while nobody is there to answer.
        ScopedVariable noInstallers("WINEDLLOVERRIDES", "mscoree,mshtml=");
        const QString own = ownWinePrefix();
        const QString gameFile = "/drive_c/users/" + userName() + "/AppData/Roaming/Need for Speed World/Settings/UserSettings.xml";
        // A value to recognise the file by: 77 on the page means that the usual prefix is being
        // read.
        QVERIFY(writeFile(folder.filePath("usual prefix") + gameFile, settingsFile(leaf("brightness", "77"))));
        Window page;
        click(page.window, "gs_button");
        QCOMPARE(child<QLineEdit>(page.window, "brightness")->text(), QString("77"));
        click(page.window, "ls_button");

        struct Seen {
            bool status = false, busyBar = false, locked = false;
        } seen;
        // The pick below returns only when the work is over, so what the page shows meanwhile has
        // to be watched from a timer that fires during it.
        QTimer watch;
        watch.setInterval(100);
        // The lambda refers to locals of this test. That holds because the timer is declared after
        // them and so is destroyed before them.
        connect(&watch, &QTimer::timeout, [&] {
            auto *status = child<QLabel>(page.window, "wine_status");
            auto *bar = child<QProgressBar>(page.window, "wine_progress");
            // The flags only ever turn on, so it is enough for each state to be met at one of the
            // ticks, not all at the same one.
            seen.status |= status->isVisible() && status->text() == "Making the game's own Wine prefix (about a minute)";
            // A progress bar whose maximum is 0 shows that work goes on without telling how far it
            // is.
            seen.busyBar |= bar->isVisible() && bar->maximum() == 0;
            seen.locked |= !page.builds()->isEnabled() && !page.prefixes()->isEnabled();
        });
        watch.start();
        pick(page.prefixes(), 1);
        watch.stop();
        // Done before the checks, since a failing check leaves the test at once and Wine's
        // processes would stay behind.
        stopWine(own);

        QVERIFY(seen.status);
        QVERIFY(seen.busyBar);
        QVERIFY(seen.locked);
        QVERIFY(!child(page.window, "wine_status")->isVisible());
        QVERIFY(page.builds()->isEnabled() && page.prefixes()->isEnabled());
        QVERIFY(QFileInfo(own + "/system.reg").isFile());
        QVERIFY2(QFileInfo(own + "/drive_c/users/" + userName()).isDir(), "Wine names the profile otherwise");
        QVERIFY(loadWineChoice().ownPrefix);
        QCOMPARE(page.prefixes()->currentIndex(), 1);
        QCOMPARE(page.desktop.texts(),
                 QStringList{"The game's own Wine prefix " + own + " is ready: the game runs in it from now on."});
        const QStringList log = folder.logLines();
        QVERIFY(log.contains("Wine ## Making the game's own prefix " + own + " with " + wine));
        QVERIFY(log.contains("Wine ## Wine prefix chosen: " + own + " (the game's own)"));

        click(page.window, "gs_button");
        QCOMPARE(gameSettingsPath(), own + gameFile);
        // No longer 77, so the page has left the file of the usual prefix.
        QCOMPARE(child<QLineEdit>(page.window, "brightness")->text(), QString("52"));
        child<QLineEdit>(page.window, "screen_width")->setText("1600");
        click(page.window, "save_button");
        QCOMPARE(elementText(folder.read("wineprefix" + gameFile), "screenwidth"), QString("1600"));
        // Saving went to the game's own prefix alone, and the file in the usual one keeps its
        // value.
        QCOMPARE(elementText(folder.read("usual prefix" + gameFile), "brightness"), QString("77"));
    }

    void failedPrefixKeepsThePreviousChoice_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("logged");
        // %1 takes the exit code of each script, 1 or 3, while "@" stays until the test knows its
        // folder.
        const QString failed = "The game's own Wine prefix @/wineprefix could not be made (exit code %1)";
        const QString advice = "Your previous prefix stays chosen. ";
        // The failing Wine leaves a half-made prefix behind.
        QTest::newRow("Wine says why")
            << QByteArray("#!/bin/sh\nPATH=/usr/bin:/bin\nmkdir -p \"$WINEPREFIX\" && touch \"$WINEPREFIX/system.reg\"\n"
                          "echo \"err:wineboot: cannot make the prefix\"\nexit 1\n")
            << failed.arg(1) + ". Wine said:\nerr:wineboot: cannot make the prefix\n\n" + advice
                   + "Choose another Wine build, then choose the game's own prefix again."
            << "Wine !! The game's own prefix @/wineprefix could not be made with @/bin/wine: exit code 1";
        // The scripts set a PATH of their own because the test's holds only its bin folder, where
        // mkdir and touch are not found.
        QTest::newRow("Wine says nothing")
            << QByteArray("#!/bin/sh\nPATH=/usr/bin:/bin\nmkdir -p \"$WINEPREFIX\" && touch \"$WINEPREFIX/system.reg\"\nexit 3\n")
            << failed.arg(3) + ".\n" + advice
                   + "Install Wine or choose another Wine build, then choose the game's own prefix again."
            << "Wine !! The game's own prefix @/wineprefix could not be made with @/bin/wine: exit code 3";
        // An empty script means that no wine is written at all, so the search itself fails and
        // there is no exit code to tell.
        QTest::newRow("no Wine") << QByteArray()
                                 << "The game's own Wine prefix cannot be made: Wine was not found (wine).\n"
                                    "Install Wine (Debian and Ubuntu: sudo apt-get install wine) or choose a Wine "
                                    "build above, then choose the game's own prefix again."
                                 << "Wine !! The game's own prefix @/wineprefix cannot be made: wine was not found";
    }
    void failedPrefixKeepsThePreviousChoice()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, box);
        QFETCH(QString, logged);
        TestFolder folder;
        Launcher launcher(folder, "en", {});
        if (!script.isEmpty())
            writeProgram(folder.filePath("bin/wine"), script);
        Window page;
        pick(page.prefixes(), 1);

        QCOMPARE(page.desktop.texts(), QStringList{in(folder, box)});
        QVERIFY2(folder.logLines().contains(in(folder, logged)), qPrintable(folder.logLines().join('\n')));
        QVERIFY(!QFileInfo::exists(folder.filePath("wine.conf")));
        QVERIFY(!loadWineChoice().ownPrefix);
        QCOMPARE(page.prefixes()->currentIndex(), 0);
        // The scripts have left a folder with a system.reg in it, so this holds only if the page
        // clears away the half-made prefix.
        QVERIFY(!QFileInfo::exists(ownWinePrefix()));
        QVERIFY(page.prefixes()->isEnabled());
    }

    void unsavedChoiceIsTold_data()
    {
        // True mounts the whole settings folder read-only; false puts a folder named wine.conf
        // where the file would go, which no user can write as a file.
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only settings folder") << true;
        QTest::newRow("a folder in the file's place") << false;
    }
    void unsavedChoiceIsTold()
    {
        QFETCH(bool, readOnlyFolder);
        TestFolder folder;
        Launcher launcher(folder, "en", {"@/bin/wine", lutrisWine});
        // The settings apart from the log, which tells what went wrong.
        LauncherFolders folders = launcherFolders();
        folders.settingsFolder = folder.filePath("settings");
        setLauncherFolders(folders);
        // Has to be written before the lock below, after which nothing in this folder can be
        // changed.
        QVERIFY(writeFile(folder.filePath("settings/settings.xml"), folder.read("settings.xml")));
        if (!readOnlyFolder)
            QVERIFY(QDir().mkpath(folder.filePath("settings/wine.conf")));
        // Filled only in the read-only row. It is declared after the test folder and before the
        // page, so the page goes first, then the mount, and the folder can be removed last.
        std::optional<ReadOnlyFolder> lock;
        if (readOnlyFolder) {
            lock.emplace(folder.filePath("settings"));
            if (!lock->mounted || !lock->readOnly)
                QSKIP("making a folder read-only needs the right to mount (root)");
        }
        Window page;
        pick(page.builds(), in(folder, lutrisWine) + " (Lutris)");

        const QString path = folder.filePath("settings/wine.conf");
        QCOMPARE(page.desktop.shown.size(), 1);
        // Only the beginning and the end are compared, as the reason between them differs between
        // the two rows.
        QVERIFY2(page.desktop.shown[0].text.startsWith("The Wine choice could not be saved in " + path + ": "),
                 qPrintable(page.desktop.shown[0].text));
        QVERIFY(page.desktop.shown[0].text.endsWith("\nThe previous choice stays. Make sure the launcher's settings "
                                                    "folder can be written, then choose again."));
        bool logged = false;
        for (const QString &line : folder.logLines())
            logged |= line.startsWith("Wine !! The Wine choice could not be saved in " + path + ": ");
        QVERIFY(logged);
        // Neither the saved choice nor the box may keep the build that could not be saved: the box
        // has to return to the system's Wine.
        QVERIFY(loadWineChoice().program.isEmpty());
        QCOMPARE(current(page.builds()), folder.filePath("bin/wine") + " (system)");
    }
};

// The host passed on cannot be reached, which is why Window has to step past the loading page.
int main(int argc, char **argv)
{
    return runWindowTest<TestMainWindowWineSettings>(argc, argv, unreachableHost());
}
#include "test_mainwindow_winesettings.moc"
