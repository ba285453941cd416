// The real launcher driven by the keyboard alone, with key events through the X server as a
// player types them: sign in, PLAY (the file check and the substitute game through Wine), the
// settings, the game settings, a change saved, quit. The pointer never moves.
#include "demoserver.h"
#include "processlist.h"
#include "testfolder.h"
#include "winesession.h"
#include "x11windows.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

const QString account = DemoServer::account;
const QString password = DemoServer::password;

// Keys go to the window that has the keyboard focus, as the player's keyboard does.
void press(const QStringList &keys)
{
    for (const QString &key : keys) {
        QCOMPARE(QProcess::execute("xdotool", {"key", "--delay", "60", key}), 0);
        QTest::qWait(150);
    }
}

void typeText(const QString &text)
{
    QCOMPARE(QProcess::execute("xdotool", {"type", "--delay", "20", text}), 0);
}

QString pointer()
{
    QProcess xdotool;
    xdotool.start("xdotool", {"getmouselocation"});
    xdotool.waitForFinished();
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).section(' ', 0, 1);
}

} // namespace

class TestKeyboardRoute : public QObject
{
    Q_OBJECT

    std::unique_ptr<X11ServerHold> serverHold;
    TestFolder folder;
    WineSession wine;
    DemoServer server;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is not installed");
        serverHold = std::make_unique<X11ServerHold>();
        QCOMPARE(wine.copyTemplate(), QString());
    }

    void signInPlaySaveAndQuitByKeys()
    {
        const QString demo = folder.filePath("demo");
        const QString launcherFolder = demo + "/launcher";
        const QString log = launcherFolder + "/LOG.txt";
        QCOMPARE(server.start(demo), QString());
        QVERIFY(writeFile(launcherFolder + "/settings.xml",
                          "<SETTINGS><agree_rules>1</agree_rules><reinstall_base_game>0</reinstall_base_game>"
                          "<language>en</language><path_to_game>" + launcherFolder.toUtf8()
                              + "/game/nfsw.exe</path_to_game></SETTINGS>"));
        const QString gameSettings = wine.prefix() + "/drive_c/users/" + qEnvironmentVariable("USER", "root")
                                     + "/AppData/Roaming/Need for Speed World/Settings/UserSettings.xml";

        QProcess launcher;
        QProcessEnvironment environment = programEnvironment();
        environment.insert("FAKEGAME_ARGUMENTS_FILE", WineSession::windowsPath(demo + "/arguments.txt"));
        environment.insert("FAKEGAME_RUN_MS", "2000");
        launcher.setProcessEnvironment(environment);
        launcher.setWorkingDirectory(launcherFolder);
        launcher.setStandardOutputFile(QProcess::nullDevice());
        launcher.setStandardErrorFile(demo + "/launcher-output.txt");
        const QString pointerBefore = pointer();
        launcher.start(launcherFolder + "/Tavrix", {"-d", server.url()});
        QVERIFY(launcher.waitForStarted());
        QVERIFY(X11Windows::waitForWindow(launcher.processId(), 15000));
        QVERIFY(waitForLogLine(log, "set_start_window | check_user return 1"));
        QTest::qWait(500);

        // The sign-in e-mail field has the focus; Tab leads to the password; Enter signs in.
        typeText(account);
        press({"Tab"});
        typeText(password);
        press({"Return"});
        QVERIFY2(waitForLogLine(log, "set_start_window | done"), qPrintable(readText(log)));
        QVERIFY(!readText(log).contains("on_auth_reg_send_button_clicked"));
        QVERIFY(readText(launcherFolder + "/settings.xml").contains("<login>" + account + "</login>"));

        // PLAY has the focus on the main page: Enter checks the files and starts the game.
        QTest::qWait(300);
        press({"Return"});
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(demo + "/arguments.txt"); }, 30000));
        QCOMPARE(readText(launcherFolder + "/game/GLOBAL/tracks.bin"),
                 readText(demo + "/server/files/game/GLOBAL/tracks.bin"));
        const qint64 game = processStartedAs(launcherFolder + "/game/nfsw.exe");
        QVERIFY(game > 0);
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists("/proc/" + QString::number(game)); }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return readText(log).count("Info ## Server stats has been updated.") >= 2; },
                                10000));

        // Shift+Tab from PLAY reaches the last side-bar button, the settings; Tab twice the game
        // settings tab. The first Tab after Save is the language list; the next, "Screen windowed".
        // Without a window manager nobody gives the keyboard back when the game's window goes;
        // a player's desktop gives it to the window below, the launcher's.
        for (uint32_t window : X11Windows::ofProcess(launcher.processId()))
            QCOMPARE(QProcess::execute("xdotool", {"windowfocus", "--sync", QString::number(window)}), 0);
        QTest::qWait(300);

        // Ctrl+3 opens the settings with the focus on their first tab; Tab leads to the game
        // settings tab. The first Tab after it is Save, the next the language list, the next
        // "Screen windowed".
        press({"ctrl+3"});
        QVERIFY(waitForLogLine(log, "open the Settings"));
        press({"Tab", "Return"});
        QVERIFY(waitForLogLine(log, "on_gs_button_clicked()"));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(gameSettings); }, 5000));
        QVERIFY(readText(gameSettings).contains("<screenwindowed Type=\"int\">0</screenwindowed>"));
        press({"Tab", "Tab", "Tab", "space", "ctrl+s"});
        QVERIFY(waitForLogLine(log, "on_save_button_clicked()"));
        QVERIFY2(readText(gameSettings).contains("<screenwindowed Type=\"int\">1</screenwindowed>"),
                 qPrintable(readText(gameSettings)));

        // Escape leaves the settings for the main page; Ctrl+Q quits.
        const int playMenus = readText(log).count("open play menu");
        press({"Escape"});
        QVERIFY(QTest::qWaitFor([&] { return readText(log).count("open play menu") == playMenus + 1; }, 5000));
        press({"ctrl+q"});
        QVERIFY(QTest::qWaitFor([&] { return launcher.state() == QProcess::NotRunning; }, 15000));
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);
        QVERIFY(readText(log).endsWith("Quit ## Exit has been requested.\n"));
        QCOMPARE(pointer(), pointerBefore);
    }
};

QTEST_GUILESS_MAIN(TestKeyboardRoute)
#include "test_keyboard_route.moc"
