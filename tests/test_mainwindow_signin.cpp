#include "accountclient.h"
#include "launchersettings.h"
#include "mainwindow.h"
#include "programnames.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

quint16 serverPort = 0;
const QString racer = "racer@example.org";
const QString racerPassword = "correct horse";

void type(MainWindow &window, const char *name, const QString &text)
{
    // Qt Test types only Latin-1 keys; insert() edits the field as typing would.
    auto *edit = child<QLineEdit>(window, name);
    edit->clear();
    edit->insert(text);
}

int page(MainWindow &window)
{
    return child<QStackedWidget>(window, "StatusFrame")->currentIndex();
}

// The launcher folder; with an account, it is the remembered one.
void startIn(const TestFolder &folder, const QString &login = QString(), const QString &digest = QString())
{
    folder.write(updaterProgramName(), "");
    folder.write("settings.xml", "<SETTINGS><language>en</language><login>" + login.toUtf8() + "</login><pass>"
                                     + digest.toUtf8() + "</pass></SETTINGS>");
}

} // namespace

// The sign-in, registration, recovery and logout controls against the reference server.
class TestMainWindowSignIn : public QObject
{
    Q_OBJECT

    QTemporaryDir serverData;
    std::unique_ptr<RefServerProcess> server;

    QJsonObject lastRequestTo(const QString &path)
    {
        const QJsonArray requests = server->requests();
        for (int i = requests.size() - 1; i >= 0; --i) {
            if (requests[i].toObject().value("path").toString().endsWith(path))
                return requests[i].toObject();
        }
        return QJsonObject();
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        QVERIFY(serverPort != 0);
        QDir().mkpath(serverData.filePath("content"));
        QFile master(serverData.filePath("content/server_ip.xml"));
        QVERIFY(master.open(QIODevice::WriteOnly));
        master.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<servers><ip_server>127.0.0.1</ip_server>"
                     "<game_port_server>" + QByteArray::number(serverPort) + "</game_port_server>"
                     "<url_to_records>https://records.tavrix.example/top</url_to_records>"
                     "<url_to_rules>javascript:alert(1)</url_to_rules>"
                     "<url_to_worldmap>file:///etc/passwd</url_to_worldmap></servers>");
        master.close();
        server = std::make_unique<RefServerProcess>(
            serverData.path(),
            QStringList{"--port", QString::number(serverPort), "--account", racer + ":" + racerPassword});
        QVERIFY(server->isRunning());
    }

    void init() { server->reset(); }

    void firstStartWithoutAccountShowsTheFormsSilently()
    {
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(page(window), 2);
        QCOMPARE(desktop.texts(), QStringList());
        QVERIFY(folder.logLines().contains("set_start_window | check_user return 1"));
    }

    void goodAccountSignsInAndIsRemembered()
    {
        TestFolder folder;
        startIn(folder);
        {
            ScriptedDesktop desktop;
            MainWindow window(&desktop);
            type(window, "auth_auth_email_lineEdit", racer);
            type(window, "auth_auth_pass_lineEdit", racerPassword);
            click(window, "auth_auth_send_button");
            QCOMPARE(page(window), 0);
            QCOMPARE(child<QStackedWidget>(window, "MainFrame")->currentIndex(), 0);
            QVERIFY(child(window, "play_button")->styleSheet().contains("60"));
            QCOMPARE(child<QLabel>(window, "Online_value")->text(), QString("12 / 100"));
            QVERIFY(child<QLabel>(window, "Ping_value")->text().endsWith(" ms"));
            QCOMPARE(desktop.texts(), QStringList());

            const QStringList lines = folder.logLines();
            const int accepted = lines.indexOf("set_start_window | check_user return 0");
            QVERIFY(accepted > 0);
            QCOMPARE(lines.mid(accepted + 1, 2), (QStringList{"updateSettingsLauncher('login', [secret])",
                                                              "updateSettingsLauncher('pass', [secret])"}));
            QVERIFY(lines.contains("set_start_window | set images"));
            QCOMPARE(lines.mid(lines.indexOf("set_start_window | set images"), 2),
                     (QStringList{"set_start_window | set images", "set_start_window | done"}));
            QVERIFY(!folder.read("LOG.txt").contains(racerPassword.toUtf8()));
            QVERIFY(!folder.read("LOG.txt").contains(passwordDigest(racerPassword).toUtf8()));
            QCOMPARE(getSettingsLauncher("login"), racer);
            QCOMPARE(getSettingsLauncher("pass"), passwordDigest(racerPassword));
            // Only the digest travels.
            QCOMPARE(lastRequestTo("User/authenticateUser").value("query").toObject().value("password").toString(),
                     passwordDigest(racerPassword));

            // The figures stay across a language switch.
            click(window, "change_lang_ru2");
            QCOMPARE(child<QLabel>(window, "Online_value")->text(), QString("12 / 100"));
        }
        // The next start signs the remembered account in without storing it again.
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(page(window), 0);
        QVERIFY(!folder.logLines().contains("set_start_window | check_user return 0"));
        QVERIFY(folder.logLines().contains("set_start_window | done"));
        QVERIFY(!folder.read("LOG.txt").contains("updateSettingsLauncher('login'"));
    }

    void wrongPasswordStaysOnTheForms()
    {
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        type(window, "auth_auth_email_lineEdit", racer);
        type(window, "auth_auth_pass_lineEdit", "wrong");
        click(window, "auth_auth_send_button");
        QCOMPARE(page(window), 2);
        QCOMPARE(desktop.texts(), QStringList{"Wrong login or password."});
        QCOMPARE(getSettingsLauncher("login"), QString());
    }

    void changedPasswordIsReportedAtStartAndKeepsTheAccount()
    {
        TestFolder folder;
        const QString oldDigest = passwordDigest("old password");
        startIn(folder, racer, oldDigest);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(page(window), 2);
        QCOMPARE(desktop.texts(), QStringList{"Wrong login or password."});
        QCOMPARE(getSettingsLauncher("login"), racer);
        QCOMPARE(getSettingsLauncher("pass"), oldDigest);
    }

    void silentAccountServiceCountsAsNoConnection()
    {
        TestFolder folder;
        startIn(folder, racer, passwordDigest(racerPassword));
        server->rule(QJsonObject{{"path", "/quillan-race-core/Engine.svc/User/authenticateUser"}, {"empty", true}});
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(page(window), 2);
        QCOMPARE(desktop.texts(), QStringList{"No connection to server."});
        QVERIFY(folder.logLines().contains("set_start_window | check_user return 2"));
    }

    void registrationTellsNewFromTaken()
    {
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        const QString newcomer = "newcomer+1@example.org";
        type(window, "auth_reg_email_lineEdit", newcomer);
        type(window, "auth_reg_pass_lineEdit", "пароль 1");
        type(window, "auth_reg_passa_lineEdit", "пароль 1");
        click(window, "auth_reg_send_button");
        QCOMPARE(desktop.texts(), QStringList{"You are successfully registered."});
        const QJsonObject query = lastRequestTo("User/createUser").value("query").toObject();
        QCOMPARE(query.value("email").toString(), newcomer);
        QCOMPARE(query.value("password").toString(), passwordDigest("пароль 1"));
        // Registering signs nobody in and keeps the page and the fields.
        QCOMPARE(page(window), 2);
        QCOMPARE(child<QLineEdit>(window, "auth_reg_email_lineEdit")->text(), newcomer);

        click(window, "auth_reg_send_button");
        QCOMPARE(desktop.texts().last(), QString("Registration Error: Email already exists!"));
        click(window, "change_lang_ru");
        click(window, "auth_reg_send_button");
        QCOMPARE(desktop.texts().last(), QString("Ошибка регистрации: этот e-mail уже зарегистрирован!"));
    }

    void recoveryPrefersTheRememberedAccount()
    {
        TestFolder folder;
        startIn(folder, racer, passwordDigest(racerPassword));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(page(window), 0);
        click(window, "logout");
        QCOMPARE(page(window), 2);
        QCOMPARE(desktop.texts(), QStringList());
        QCOMPARE(getSettingsLauncher("login"), racer);

        type(window, "auth_auth_email_lineEdit", "someone.else@example.org");
        click(window, "auth_auth_forgot_pass_button");
        QCOMPARE(lastRequestTo("RecoveryPassword/forgotPassword").value("form").toObject().value("email").toString(),
                 racer);
        QCOMPARE(desktop.texts(), QStringList{"A password recovery link has been sent to " + racer + "."});
    }

    void recoveryWithoutRememberedAccountUsesTheField()
    {
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        type(window, "auth_auth_email_lineEdit", "nobody@example.org");
        click(window, "auth_auth_forgot_pass_button");
        QCOMPARE(desktop.texts(), QStringList{"No account is registered with nobody@example.org."});
    }

    void serverLinksOpenOnlyAsWebAddresses()
    {
        TestFolder folder;
        startIn(folder, racer, passwordDigest(racerPassword));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        click(window, "open_records_button");
        click(window, "rulesButton");
        click(window, "webMapButton");
        QCOMPARE(desktop.openedLinks, QStringList{"https://records.tavrix.example/top"});
        const QStringList lines = folder.logLines();
        QCOMPARE(lines.mid(lines.indexOf("open records")),
                 (QStringList{"open records", "open rules",
                              "openWebLink | not a web address, ignored: javascript:alert(1)", "open web-map",
                              "openWebLink | not a web address, ignored: file:///etc/passwd"}));
    }
};

int main(int argc, char **argv)
{
    serverPort = freeLoopbackPort();
    return runWindowTest<TestMainWindowSignIn>(argc, argv, "http://127.0.0.1:" + QByteArray::number(serverPort));
}
#include "test_mainwindow_signin.moc"
