/*
 * Drives a complete MainWindow through its named child widgets and checks pages, button colours,
 * captions, opened links, stored settings and log lines. A test prepares its folder before
 * building the window, because construction already reads the settings, resets the log and tries
 * the master service. It then clicks widgets by object name and reads the outcome from the window,
 * the folder and the scripted desktop. The whole run is given an unreachable host, so the loading
 * page stays up, a connection message is shown at every start and the links a server would supply
 * stay empty.
 */
#include "buildsettings.h"
#include "launchersettings.h"
#include "mainwindow.h"
#include "programnames.h"
#include "scopedvariable.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>

namespace {

// A launcher folder as a player has it: the updater beside the launcher, settings as given.
void prepareFolder(const TestFolder &folder, const QByteArray &settings = QByteArray())
{
    // The updater is an empty file, so a test can count on its presence but not on running it.
    folder.write(updaterProgramName(), "");
    // Without settings no settings.xml is written and the window goes through a first start.
    // Otherwise the fragment gets its root element here: "<language>ru</language>" becomes
    // "<SETTINGS><language>ru</language></SETTINGS>".
    if (!settings.isEmpty())
        folder.write("settings.xml", "<SETTINGS>" + settings + "</SETTINGS>");
}

// Reads a caption without the caller knowing the widget's kind: a label of that name is tried
// first, then a button, which through QAbstractButton includes check boxes. Line edits are
// neither, so tests read those through child directly.
QString text(MainWindow &window, const char *name)
{
    if (auto *label = window.findChild<QLabel *>(name))
        return label->text();
    return child<QAbstractButton>(window, name)->text();
}

// Lists the side buttons whose style sheet carries the marked colour, in the fixed order of the
// array below rather than in click order. An empty list means that no button is marked and that
// each one has a clean unmarked sheet.
QStringList markedSideButtons(MainWindow &window)
{
    QStringList marked;
    for (const char *name : {"play_button", "feedback_button", "settings_button"}) {
        const QString sheet = child(window, name)->styleSheet();
        if (sheet.contains("60"))
            marked << name;
        // A sheet should hold either 60 (marked) or 34 (unmarked). With both or neither the two
        // tests agree, and an extra entry such as "play_button half marked" makes the caller's
        // list comparison fail, so a colour replaced only in part is noticed.
        if (sheet.contains("60") == sheet.contains("34"))
            marked << QStringLiteral("%1 half marked").arg(name);
    }
    return marked;
}

// Finds the first line that matches in full, or gives -1. Callers must check for -1 before adding
// to the result, since -1 + 1 would quietly point at the first line of the log.
int indexOfLine(const QStringList &lines, const QString &line)
{
    return lines.indexOf(line);
}

} // namespace

// Holds no fields: every test builds its own folder, desktop and window, so no state passes
// between tests through this object. The window is declared after the desktop and is therefore
// destroyed before it.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void builtTreeStartsOnTheSettingsTabUnmarked()
    {
        TestFolder folder;
        prepareFolder(folder, "<language>ru</language>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        // The window opens on page 2, the settings, yet no side button is marked, because marking
        // comes from a click and not from the page being shown.
        QCOMPARE(child<QStackedWidget>(window, "MainFrame")->currentIndex(), 2);
        QCOMPARE(child<QStackedWidget>(window, "stackSettings")->currentIndex(), 0);
        QCOMPARE(markedSideButtons(window), QStringList());
        // Among the tab buttons 34 is the colour of the open tab and 28 that of the other one. For
        // the side buttons 34 means unmarked, so the two sets must not be mixed up.
        QVERIFY(child(window, "ls_button")->styleSheet().contains("rgb(34, 34, 34)"));
        QVERIFY(child(window, "gs_button")->styleSheet().contains("rgb(28, 28, 28)"));
        // isHidden is asked rather than isVisible because the test never shows the window;
        // isVisible stays false for a child until its window is shown, whatever the child's own
        // state.
        QVERIFY(!child(window, "save_button")->isHidden());
        QVERIFY(child(window, "Registered_value")->isHidden());
        QVERIFY(child(window, "Registered_text")->isHidden());
        // The unreachable master service leaves the loading page up, with the reason.
        QCOMPARE(child<QStackedWidget>(window, "StatusFrame")->currentIndex(), 1);
        QCOMPARE(desktop.shown.last().text, QString("Нет соединения с сервером."));
    }

    // Each row gives the clicks in order, then the button, page and log line expected after the
    // last of them. Pages are 0 for play, 1 for feedback and 2 for settings.
    void navigationMarksExactlyOneSideButton_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("play") << QStringList{"play_button"} << "play_button" << 0 << "open play menu";
        QTest::newRow("feedback") << QStringList{"feedback_button"} << "feedback_button" << 1 << "open the Feedback";
        QTest::newRow("play after feedback")
            << QStringList{"feedback_button", "play_button"} << "play_button" << 0 << "open play menu";
        QTest::newRow("settings twice")
            << QStringList{"settings_button", "settings_button"} << "settings_button" << 2 << "open the Settings";
        QTest::newRow("settings after all")
            << QStringList{"play_button", "feedback_button", "settings_button"} << "settings_button" << 2
            << "open the Settings";
    }
    void navigationMarksExactlyOneSideButton()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, marked);
        QFETCH(int, page);
        QFETCH(QString, logLine);
        TestFolder folder;
        prepareFolder(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        for (const QString &name : clicks)
            click(window, qPrintable(name));
        // Comparing the whole list also proves that the button clicked earlier has lost its mark
        // and that none is left half marked.
        QCOMPARE(markedSideButtons(window), QStringList{marked});
        // The count must be exactly 1: in the row that clicks settings twice, a colour appended on
        // each click would be found two times.
        QCOMPARE(child(window, qPrintable(marked))->styleSheet().count("rgb(60, 60, 60)"), 1);
        QVERIFY(child(window, qPrintable(marked))->styleSheet().contains("rgb(62, 62, 62)"));
        QCOMPARE(child<QStackedWidget>(window, "MainFrame")->currentIndex(), page);
        QCOMPARE(folder.logLines().last(), logLine);
        // Each click logs one line. Two clicks on settings give two lines, while play after
        // feedback gives one for play. It also shows that the start itself, though it opens the
        // settings page, logs no such line.
        QCOMPARE(folder.logLines().count(logLine), clicks.count(clicks.last()));
    }

    void settingsButtonAlwaysOpensTheLauncherTab()
    {
        TestFolder folder;
        prepareFolder(folder, "<path_to_game>D:/Games/World/nfsw.exe</path_to_game>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        auto *tabs = child<QStackedWidget>(window, "stackSettings");
        // Puts the window into the state a player could leave behind: the second tab open, the
        // save button showing and the path field emptied. The clicks below must undo all three.
        tabs->setCurrentIndex(1);
        child(window, "save_button")->show();
        child<QLineEdit>(window, "path_to_the_game")->clear();
        click(window, "settings_button");
        // The second click starts from the settings page already being open and must end in the
        // same state as the first.
        click(window, "settings_button");
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(child(window, "save_button")->isHidden());
        // The field was cleared without saving, so this text can only have come back from the
        // stored setting.
        QCOMPARE(child<QLineEdit>(window, "path_to_the_game")->text(), QString("D:/Games/World/nfsw.exe"));
        QVERIFY(child(window, "ls_button")->styleSheet().contains("rgb(34, 34, 34)"));
        QVERIFY(!child(window, "ls_button")->styleSheet().contains("28"));
        QVERIFY(child(window, "gs_button")->styleSheet().contains("rgb(28, 28, 28)"));
        QVERIFY(!child(window, "gs_button")->styleSheet().contains("34"));
    }

    // Each link has two buttons, one on the feedback page and one on the sign-in page. Both log
    // the same line, named after the sign-in button, so the log does not tell which of the two was
    // clicked.
    void communityButtonsOpenTheBuildLinks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("link");
        const QString chat = BuildSettings::discordInviteUrl;
        const QString page = BuildSettings::vkCommunityUrl;
        const QString news = BuildSettings::telegramChannelUrl;
        QTest::newRow("feedback chat") << "fb_discord_button" << "on_auth_discord_button_clicked" << chat;
        QTest::newRow("sign-in chat") << "auth_discord_button" << "on_auth_discord_button_clicked" << chat;
        QTest::newRow("feedback page") << "fb_vk_button" << "on_auth_vk_button_clicked" << page;
        QTest::newRow("sign-in page") << "auth_vk_button" << "on_auth_vk_button_clicked" << page;
        QTest::newRow("feedback news") << "fb_tg_button" << "on_auth_tg_button_clicked" << news;
        QTest::newRow("sign-in news") << "auth_tg_button" << "on_auth_tg_button_clicked" << news;
    }
    void communityButtonsOpenTheBuildLinks()
    {
        QFETCH(QString, button);
        QFETCH(QString, logLine);
        QFETCH(QString, link);
        TestFolder folder;
        prepareFolder(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        // Checks the build setting itself first, so that an empty or malformed link fails here
        // instead of looking like a fault of the button.
        QVERIFY(link.startsWith("https://"));
        click(window, qPrintable(button));
        QCOMPARE(folder.logLines().last(), logLine);
        // The full list is compared: opening the link twice, or opening anything while the window
        // was being built, fails as well.
        QCOMPARE(desktop.openedLinks, QStringList{link});
    }

    void serverLinksThatAreNotWebAddressesOpenNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("records") << "open_records_button" << "open records";
        QTest::newRow("rules") << "rulesButton" << "open rules";
        QTest::newRow("map") << "webMapButton" << "open web-map";
    }
    void serverLinksThatAreNotWebAddressesOpenNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, logLine);
        TestFolder folder;
        prepareFolder(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        // The failed connection has already put up a box during construction, so the test compares
        // with this count rather than with zero.
        const int shownBefore = desktop.shown.size();
        click(window, qPrintable(button));
        // Without a master service the links are empty: logged, nothing opened, nothing shown.
        const QStringList lines = folder.logLines();
        // A click leaves two lines: the button's own, then the refusal from openWebLink. The
        // button's line is therefore the last but one.
        QCOMPARE(lines.at(lines.size() - 2), logLine);
        QVERIFY(lines.last().startsWith("openWebLink | not a web address, ignored"));
        QVERIFY(desktop.openedLinks.isEmpty());
        QCOMPARE(desktop.shown.size(), shownBefore);
    }

    // With no language chosen, the launcher speaks the system's language and stores nothing.
    void firstStartFollowsTheSystemAndStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("systemLanguages");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pathCaption");
        QTest::addColumn<QString>("retry");
        QTest::newRow("Russian system") << QByteArray("ru_RU.UTF-8") << "ru" << "Путь к игре:" << "Повторить";
        QTest::newRow("English system") << QByteArray("en_GB.UTF-8") << "en" << "Path to the game:" << "Try again";
        // LANGUAGE holds a colon-separated list in order of preference. German has no captions
        // here, so the search goes on to Russian; in the next row nothing is left after German and
        // English is used.
        QTest::newRow("German first, then Russian") << QByteArray("de_DE:ru_RU") << "ru" << "Путь к игре:" << "Повторить";
        QTest::newRow("neither") << QByteArray("de_DE") << "en" << "Path to the game:" << "Try again";
    }

    void firstStartFollowsTheSystemAndStoresNothing()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows names its language itself: test_singleinstance_win and its Russian run try it");
#endif
        QFETCH(QByteArray, systemLanguages);
        QFETCH(QString, language);
        QFETCH(QString, pathCaption);
        QFETCH(QString, retry);
        // Must come before the window, which picks its language while being built. The object has
        // a name so that it lives to the end of the test; an unnamed temporary would be gone after
        // this line.
        const ScopedVariable system("LANGUAGE", systemLanguages);
        TestFolder folder;
        prepareFolder(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        const QStringList lines = folder.logLines();
        const int set = indexOfLine(lines, "changeLanguage | set language ''");
        QVERIFY(set >= 0);
        // value gives an empty string when the log ends at the line before, so the comparison
        // fails normally, whereas at would stop the program on an index out of range.
        QCOMPARE(lines.value(set + 1), QString("changeLanguage | none chosen, the system's language '%1'").arg(language));
        QCOMPARE(text(window, "label"), pathCaption);
        QCOMPARE(text(window, "load_retry_button"), retry);
        QCOMPARE(getSettingsLauncher("language"), QString());
        // An XML writer may spell an empty element either way. Both spellings mean that the
        // detected language was not stored as the player's choice.
        QVERIFY(folder.read("settings.xml").contains("<language></language>")
                || folder.read("settings.xml").contains("<language/>"));
        // The file shows only the final state; the log would also reveal a language that was
        // stored and then emptied again.
        QVERIFY(!folder.read("LOG.txt").contains("updateSettingsLauncher('language'"));
    }

    // The log's reset comes before the window is built; its box is in the player's language.
    void logThatCannotBeResetIsToldInThePlayersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("start");
        QTest::newRow("en") << "en" << "The launcher cannot write its log LOG.txt in";
        QTest::newRow("ru") << "ru" << QString::fromUtf8("Лаунчер не может записать свой журнал LOG.txt в папке");
    }
    void logThatCannotBeResetIsToldInThePlayersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, start);
        TestFolder folder;
        prepareFolder(folder, "<language>" + language.toUtf8() + "</language>");
        // A folder with something in it stands where the log belongs, so removing LOG.txt fails.
        // It has to be there before the window is built, because that is when the reset happens.
        QVERIFY(QDir().mkpath(folder.filePath("LOG.txt/kept")));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(!desktop.shown.isEmpty());
        // The reset comes before the connection attempt, so its box is the first one. Only the
        // start of the text is compared, since the rest names a folder that differs between runs.
        QVERIFY2(desktop.shown.first().text.startsWith(start), qPrintable(desktop.shown.first().text));
        // The failed reset must leave the obstacle alone and not delete the folder with its
        // contents.
        QVERIFY(QFileInfo(folder.filePath("LOG.txt/kept")).isDir());
    }

    void unknownStoredLanguageSurvivesUntilAFlagIsClicked()
    {
        TestFolder folder;
        prepareFolder(folder, "<language>de</language>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(folder.logLines().contains("changeLanguage | language not found"));
        // With an unknown code the captions are Russian, but the stored "de" stays as it was. Only
        // the click on a flag below replaces it.
        QCOMPARE(text(window, "ls_button"), QString("Лаунчер"));
        QCOMPARE(getSettingsLauncher("language"), QString("de"));
        click(window, "change_lang_ru2");
        QCOMPARE(getSettingsLauncher("language"), QString("ru"));
        // Reads the file as well as the setting, to prove that the choice reached the disk and not
        // just the copy in memory.
        QVERIFY(folder.read("settings.xml").contains("<language>ru</language>"));
    }

    void languageSwitchChangesCaptionsAndKeepsState()
    {
        TestFolder folder;
        prepareFolder(folder, "<language>ru</language><path_to_game>E:/NFSW/nfsw.exe</path_to_game>");
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        auto *audio = child<QComboBox>(window, "audio_mode");
        auto *language = child<QComboBox>(window, "lang_box");
        auto *anisotropy = child<QComboBox>(window, "af_road");
        auto *level = child<QSlider>(window, "performancelevel");
        auto *shadows = child<QSlider>(window, "shadow_detail");
        auto *windowed = child<QCheckBox>(window, "screen_windowed");
        auto *blur = child<QCheckBox>(window, "motionblur");
        auto *refresh = child<QLineEdit>(window, "screen_refresh");
        // Sets up state that the language switch must keep. The indexes are all above 0 because a
        // combo box that is cleared and refilled falls back to its first item, which a test using
        // index 0 would not notice.
        audio->setCurrentIndex(1);
        language->setCurrentIndex(1);
        anisotropy->setCurrentIndex(4);
        level->setValue(4);
        shadows->setValue(2);
        windowed->setChecked(true);
        refresh->setText("75");
        // Typed but not saved: the switch reloads the field from the settings, so E:/NFSW/nfsw.exe
        // is expected back further down and this text is lost.
        child<QLineEdit>(window, "path_to_the_game")->setText("typed over");
        window.on_changeStatusFilesChecker("Проверка файлов Velmora");
        QCOMPARE(audio->itemText(0), QString("Stereo"));
        QCOMPARE(audio->itemText(1), QString("Объёмный (лучший)"));
        QCOMPARE(text(window, "PLAY"), QString("ИГРАТЬ"));

        click(window, "change_lang_en");
        const QStringList lines = folder.logLines();
        // The order is fixed: the switch is logged first and the choice is stored after it. The
        // store being the last line also shows that nothing more is logged once the switch is
        // done.
        QCOMPARE(lines.at(lines.size() - 2), QString("changeLanguage | set language 'en'"));
        QCOMPARE(lines.last(), QString("updateSettingsLauncher('language', 'en')"));
        // Pairs of object name and English caption. The names belong to labels as well as buttons,
        // which text tells apart. Among them is the connection message already on the loading
        // page, so a text shown before the switch must change too.
        const QList<QPair<const char *, QString>> english = {
            {"label", "Path to the game:"},
            {"label_2", "Launcher Language:"},
            {"label_reinstall", "Re-install the game:"},
            {"create_shortcut", "Сreate shortcut"},
            {"logged_forgot_password", "I forgot password"},
            {"auth_auth_forgot_pass_button", "I forgot password"},
            {"webMapButton", "MAP"},
            {"basic_text_28", "Performance level:"},
            {"basic_text_5", "Screen windowed"},
            {"Servername_3", "Settings"},
            {"label_6", "If you have any problems with the Launcher or with the game, feel free to contact us:"},
            {"load_msg", "No connection to server."},
            {"load_retry_button", "Try again"},
            // No English text: the key shows.
            {"PLAY", "PLAY"},
            {"NEWS_text", "NEWS"},
            {"Ping_text", "Online:"},
            {"Online_text", "Ping:"},
        };
        for (const auto &[name, caption] : english)
            QCOMPARE(text(window, name), caption);
        // Item 1 is checked because it differs between the languages; item 0 reads "Stereo" in
        // both and would prove nothing.
        QCOMPARE(audio->itemText(1), QString("Surround (best)"));
        QCOMPARE(child<QComboBox>(window, "car_detail")->itemText(0), QString("min"));

        QCOMPARE(audio->currentIndex(), 1);
        QCOMPARE(language->currentIndex(), 1);
        QCOMPARE(anisotropy->currentIndex(), 4);
        QCOMPARE(level->value(), 4);
        QCOMPARE(shadows->value(), 2);
        QVERIFY(windowed->isChecked());
        // This box was never touched, which rules out a switch that simply ticks every check box.
        QVERIFY(!blur->isChecked());
        QCOMPARE(refresh->text(), QString("75"));
        // Run-time texts are put back; the status is gone until its owner writes it again.
        QCOMPARE(window.windowTitle(), QString("Tavrix 2.4.1 Beta (Direct)"));
        QCOMPARE(text(window, "version"), QString("v.2.4.1"));
        QCOMPARE(text(window, "Online_value"), QString("???"));
        QCOMPARE(text(window, "Ping_value"), QString("??? ms"));
        QCOMPARE(child<QLineEdit>(window, "path_to_the_game")->text(), QString("E:/NFSW/nfsw.exe"));
        QCOMPARE(text(window, "launch_status"), QString());

        // Going back checks the other direction too: the captions return to Russian and the
        // selected index survives a second switch.
        click(window, "change_lang_ru");
        QCOMPARE(text(window, "label"), QString("Путь к игре:"));
        QCOMPARE(audio->itemText(0), QString("Stereo"));
        QCOMPARE(audio->currentIndex(), 1);
        QCOMPARE(getSettingsLauncher("language"), QString("ru"));
    }

    void chosenLanguageHoldsAtTheNextStart()
    {
        TestFolder folder;
        prepareFolder(folder);
        {
            // The inner block destroys the first window and its desktop before the second pair is
            // built. Both use the same folder, so settings.xml is what carries the choice over.
            ScriptedDesktop desktop;
            MainWindow window(&desktop);
            click(window, "change_lang_en2");
        }
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(text(window, "ls_button"), QString("Launcher"));
        // The log is reset at each start, so this line was written by the second window reading
        // the stored choice and not by the click in the first one.
        QVERIFY(folder.logLines().contains("changeLanguage | set language 'en'"));
        QVERIFY(!folder.logLines().contains("changeLanguage | language not found"));
        // Messages are looked up when shown, in the current language.
        QCOMPARE(desktop.shown.last().text, QString("No connection to server."));
    }
};

int main(int argc, char **argv)
{
    // The host is chosen for the whole run. The tests expecting the loading page, the connection
    // message or empty server links depend on it being unreachable.
    return runWindowTest<TestMainWindow>(argc, argv, unreachableHost());
}
#include "test_mainwindow.moc"
