/*
 * Drives the launcher's main window through its account forms, loading page, server figures,
 * banner and web links, against a reference server running as a process of its own on a loopback
 * port. A case prepares the server's answers and the launcher's folder first, then creates a
 * ScriptedDesktop and a MainWindow, because the window runs its start-up check while it is being
 * constructed. Results are read from the widgets, the boxes and links the desktop recorded, the
 * log in the folder, the saved settings and the requests the server received. The cases share one
 * server: init() resets it before a case, and cleanup() takes back the banner and figures a case
 * may have changed.
 */
#include "accountclient.h"
#include "diskofitsown.h"
#include "launcherfolders.h"
#include "launchersettings.h"
#include "mainwindow.h"
#include "programnames.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Stays 0 until main() picks a port. The launcher's address, the server's command line and the
// master service's answer are all built from it, so it must not change once the tests run.
quint16 serverPort = 0;
const QString racer = "racer@example.org";
const QString racerPassword = "correct horse";

void type(MainWindow &window, const char *name, const QString &text)
{
    // Qt Test types only Latin-1 keys; insert() edits the field as typing would.
    auto *edit = child<QLineEdit>(window, name);
    // insert() adds at the cursor, so text left from an earlier step would be mixed with the new
    // one.
    edit->clear();
    edit->insert(text);
}

// The index tells where the launcher stands: 0 when signed in, 1 on the loading page with its
// retry button, 2 on the sign-in and registration forms.
int page(MainWindow &window)
{
    return child<QStackedWidget>(window, "StatusFrame")->currentIndex();
}

// The launcher folder; with an account, it is the remembered one.
void startIn(const TestFolder &folder, const QString &login = QString(), const QString &digest = QString(),
             const QByteArray &language = "en")
{
    folder.write(updaterProgramName(), "");
    // The values go into the XML as they are, so a login or digest holding "<" or "&" would make
    // the file malformed. The pass element takes the digest, not the password. With both left
    // empty no account is remembered, and the start ends on the forms.
    folder.write("settings.xml", "<SETTINGS><language>" + language + "</language><login>" + login.toUtf8()
                                     + "</login><pass>" + digest.toUtf8() + "</pass></SETTINGS>");
}

// The style that shows the banner kept in the folder.
QString bannerStyle(const TestFolder &folder)
{
    // The path is put between the quotes unescaped, so the result matches the launcher's style
    // only for a folder whose name needs no escaping. The case with an odd folder name compares
    // painted pixels instead.
    return "image: url(\"" + folder.filePath("news.png") + "\");";
}

// Full paths as the server records them. Delay and failure rules name them, and requestsTo()
// compares them whole, so a shortened path would count nothing.
const QString masterServicePath = "/tavrix/server_ip.xml";
const QString enginePath = "/quillan-race-core/Engine.svc";

// A black picture of any size as a small PNG file: one bit per pixel, so even a
// picture of gigabytes once decoded takes little memory to make and to send.
QByteArray pngOfSize(int width, int height)
{
    QImage picture(width, height, QImage::Format_Mono);
    // A new QImage holds undefined pixels. Filling it makes the file the same on each call and
    // lets PNG shrink it to very little, since all rows are equal.
    picture.fill(0);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return buffer.data();
}

// Runs `during` once, 400 ms into whatever the next statement waits for.
void whileWaiting(const std::function<void()> &during)
{
    // The next statement must run an event loop for longer than 400 ms, as a click does while it
    // waits for a reply delayed by 1000 or 1500 ms. The callbacks write to the caller's local
    // variables by reference, so they have to fire before the case returns.
    QTimer::singleShot(400, during);
}

} // namespace

// The sign-in, registration, recovery and logout controls against the reference server.
class TestMainWindowSignIn : public QObject
{
    Q_OBJECT

    QTemporaryDir serverData;
    // Declared after serverData and therefore destroyed before it: the server object goes first,
    // then the folder the server was given.
    std::unique_ptr<RefServerProcess> server;

    // Walks the server's list from its end, so the newest match wins when a case sent several. The
    // path is compared by its ending: "User/createUser" finds the request under the engine's full
    // path. With no match the object is empty, and the caller's comparison fails on an empty
    // string.
    QJsonObject lastRequestTo(const QString &path)
    {
        const QJsonArray requests = server->requests();
        for (int i = requests.size() - 1; i >= 0; --i) {
            if (requests[i].toObject().value("path").toString().endsWith(path))
                return requests[i].toObject();
        }
        return QJsonObject();
    }

    // Unlike lastRequestTo(), this compares the whole path. It counts from the last reset, so a
    // case that wants only the requests of one click resets the server just before it.
    int requestsTo(const QString &path)
    {
        int count = 0;
        for (const QJsonValue &request : server->requests())
            count += request.toObject().value("path").toString() == path;
        return count;
    }

    // Call it before the window is made, since the launcher fetches the banner at its start. A
    // QVERIFY that fails in a helper normally leaves only the helper: the case is marked as failed
    // but goes on to its next statement.
    void publishBanner(const QByteArray &picture)
    {
        QVERIFY(writeFile(serverData.filePath("content/imageNews.png"), picture));
    }

    // The banner arrives after the constructor has returned, so a case has to wait for this log
    // line. The line also comes when the picture was refused or could not be saved; it says the
    // attempt is over, not that it succeeded.
    static bool waitForBanner(const TestFolder &folder)
    {
        return QTest::qWaitFor([&] { return folder.logLines().contains("onChangeNewsImage"); }, 10000);
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        QVERIFY(serverPort != 0);
        QDir().mkpath(serverData.filePath("content"));
        // The answer of the master service. It sends the launcher back to this same server for the
        // game, and carries one https link next to a javascript: and a file: one, which
        // serverLinksOpenOnlyAsWebAddresses() clicks.
        QFile master(serverData.filePath("content/server_ip.xml"));
        QVERIFY(master.open(QIODevice::WriteOnly));
        master.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<servers><ip_server>127.0.0.1</ip_server>"
                     "<game_port_server>" + QByteArray::number(serverPort) + "</game_port_server>"
                     "<url_to_records>https://records.tavrix.example/top</url_to_records>"
                     "<url_to_rules>javascript:alert(1)</url_to_rules>"
                     "<url_to_worldmap>file:///etc/passwd</url_to_worldmap></servers>");
        // Closing flushes the buffered text, so the whole file is on the disk before the server
        // starts.
        master.close();
        server = std::make_unique<RefServerProcess>(
            serverData.path(),
            QStringList{"--port", QString::number(serverPort), "--account", racer + ":" + racerPassword});
        QVERIFY(server->isRunning());
    }

    // Qt Test calls this before each row of a data-driven case too. A reset drops the rules and
    // the recorded requests, so a delay or a 503 set by one case cannot reach the next.
    void init() { server->reset(); }

    // Runs after a failed case as well. The banner file lies in the server's folder and would be
    // offered to the next window; the figures are those other cases expect as "12 / 100", and
    // serverFiguresShowAsPlainText() replaces them with markup.
    void cleanup()
    {
        QFile::remove(serverData.filePath("content/imageNews.png"));
        server->setServerInfo(QJsonObject{{"onlineNumber", 12}, {"maxOnlinePlayers", 100}, {"numberOfRegistered", 1}});
    }

    void firstStartWithoutAccountShowsTheFormsSilently()
    {
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(page(window), 2);
        QCOMPARE(desktop.texts(), QStringList());
        // The log gives the outcome as a number: 0 for an accepted sign-in, 1 here where no
        // account is remembered, 2 when the account service gave no usable answer.
        QVERIFY(folder.logLines().contains("set_start_window | check_user return 1"));
    }

    // Two starts in the same folder. The first signs in by hand and stores the account; its window
    // and desktop live in an inner block, so they are gone before the second start reads the
    // settings.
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
            // indexOf() gives -1 for a missing line, which would make the slice below start at the
            // top of the log. The two entries right after the accepted check must be the stored
            // login and digest, in this order and with their values masked.
            QVERIFY(accepted > 0);
            QCOMPARE(lines.mid(accepted + 1, 2), (QStringList{"updateSettingsLauncher('login', [secret])",
                                                              "updateSettingsLauncher('pass', [secret])"}));
            QVERIFY(lines.contains("set_start_window | set images"));
            // Taking two entries from the first line on proves that "done" follows it directly,
            // with nothing logged in between.
            QCOMPARE(lines.mid(lines.indexOf("set_start_window | set images"), 2),
                     (QStringList{"set_start_window | set images", "set_start_window | done"}));
            QVERIFY(!folder.read("LOG.txt").contains(racerPassword.toUtf8()));
            // The digest is what the server accepts in place of the password, so it has to stay
            // out of the log just as the password does.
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
        // The first start wrote this very line into the same folder, so the check also relies on
        // the second start beginning a new log.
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
        // The login is stored only after the server accepts it, so a refused attempt leaves the
        // settings empty.
        QCOMPARE(getSettingsLauncher("login"), QString());
    }

    void changedPasswordIsReportedAtStartAndKeepsTheAccount()
    {
        TestFolder folder;
        // The remembered digest belongs to another password than the server's, as after a change
        // made elsewhere. The refusal at the start shows the same box as a typed mistake, but
        // login and digest stay in the settings unchanged.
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
        // Only the sign-in request gets an empty answer; the master service still works. That is
        // why the window ends on the forms and not on the loading page, which is shown when the
        // master service fails.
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
        // A bare "+" in a query is commonly decoded as a space, so the address arrives whole only
        // if the client percent-encodes it. The Cyrillic password checks that the digest is made
        // from the same text that was put into the field.
        const QJsonObject query = lastRequestTo("User/createUser").value("query").toObject();
        QCOMPARE(query.value("email").toString(), newcomer);
        QCOMPARE(query.value("password").toString(), passwordDigest("пароль 1"));
        // Registering signs nobody in and keeps the page and the fields.
        QCOMPARE(page(window), 2);
        QCOMPARE(child<QLineEdit>(window, "auth_reg_email_lineEdit")->text(), newcomer);

        // The fields still hold the first registration, so the same address is sent again and the
        // server now finds it taken. The boxes pile up in the desktop's list, hence the look at
        // the last one.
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
        // Logging out leaves the login in the settings. Recovery depends on this: below, another
        // address stands in the field, yet the request names the remembered one.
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
        // With no login in the settings the typed address is the only source; the server's answer
        // about this unknown address proves it was the one sent.
        type(window, "auth_auth_email_lineEdit", "nobody@example.org");
        click(window, "auth_auth_forgot_pass_button");
        QCOMPARE(desktop.texts(), QStringList{"No account is registered with nobody@example.org."});
    }

    // While the account service thinks, the button that asked says so and no button of the
    // kind takes a click: more clicks never stack more requests and more boxes.
    void requestButtonsWaitForTheirReply_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("slowPath");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("pageAfter");
        QTest::newRow("sign-in") << false << "auth_auth_send_button" << enginePath + "/User/authenticateUser"
                                 << QStringList{"Wrong login or password."} << 2;
        QTest::newRow("registration") << false << "auth_reg_send_button" << enginePath + "/User/createUser"
                                      << QStringList{"You are successfully registered."} << 2;
        QTest::newRow("recovery") << false << "auth_auth_forgot_pass_button"
                                  << enginePath + "/RecoveryPassword/forgotPassword"
                                  << QStringList{"No account is registered with nobody@example.org."} << 2;
        QTest::newRow("recovery when signed in")
            << true << "logged_forgot_password" << enginePath + "/RecoveryPassword/forgotPassword"
            << QStringList{"A password recovery link has been sent to " + racer + "."} << 0;
        // The master service is the slow part here, since logging out asks it again before the
        // forms are shown. Success brings no box.
        QTest::newRow("logout") << true << "logout" << masterServicePath << QStringList() << 2;
    }
    void requestButtonsWaitForTheirReply()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, button);
        QFETCH(QString, slowPath);
        QFETCH(QStringList, shown);
        QFETCH(int, pageAfter);
        TestFolder folder;
        if (signedIn)
            startIn(folder, racer, passwordDigest(racerPassword));
        else
            startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(page(window), signedIn ? 0 : 2);
        if (signedIn)
            click(window, "settings_button");
        // When signed in, the field is left empty, so the address in the recovery box can come
        // only from the remembered account. Otherwise the unknown address leads to the refusal the
        // recovery row expects.
        type(window, "auth_auth_email_lineEdit", signedIn ? QString() : QString("nobody@example.org"));
        type(window, "auth_auth_pass_lineEdit", "wrong");
        // The time in milliseconds makes the address a new one for each row and run. A fixed one
        // could already be registered, and the registration row would then get the "already
        // exists" box.
        type(window, "auth_reg_email_lineEdit", "waiter+" + QString::number(QDateTime::currentMSecsSinceEpoch())
                                                    + "@example.org");
        type(window, "auth_reg_pass_lineEdit", "пароль");
        type(window, "auth_reg_passa_lineEdit", "пароль");
        // The start-up, and the sign-in in the signed-in rows, have already sent requests; without
        // this reset they would be counted as well. The rule has to come afterwards, because a
        // reset drops rules too.
        server->reset();
        server->rule(QJsonObject{{"path", slowPath}, {"delayMs", 1500}});
        const QStringList names{"auth_auth_send_button", "auth_reg_send_button", "auth_auth_forgot_pass_button",
                                "logged_forgot_password", "logout", "load_retry_button"};
        auto *sent = child<QPushButton>(window, qPrintable(button));
        const QString caption = sent->text();

        QString captionWhileWaiting;
        QStringList enabledWhileWaiting;
        // Begins as a shape the case does not expect, so a missing override cursor, for which Qt
        // returns a null pointer, fails the comparison below instead of passing unnoticed.
        Qt::CursorShape pointerWhileWaiting = Qt::ArrowCursor;
        // Runs at 400 ms of the 1500 ms delay. It notes the state first and clicks afterwards, so
        // what it records is the effect of the original click alone. Names are collected rather
        // than counted, so that a failure tells which button was left enabled.
        whileWaiting([&] {
            captionWhileWaiting = sent->text();
            for (const QString &name : names) {
                if (child(window, qPrintable(name))->isEnabled())
                    enabledWhileWaiting << name;
            }
            if (QGuiApplication::overrideCursor())
                pointerWhileWaiting = QGuiApplication::overrideCursor()->shape();
            playerClick(sent);
            playerClick(sent);
        });
        // The click returns only after the reply was handled: the launcher waits inside it with an
        // event loop running, which is what lets the callback fire. Of the three clicks made in
        // total only this one may reach the server.
        playerClick(sent);

        QCOMPARE(requestsTo(slowPath), 1);
        QCOMPARE(desktop.texts(), shown);
        QCOMPARE(captionWhileWaiting, QString("Please wait..."));
        QCOMPARE(enabledWhileWaiting, QStringList());
        QCOMPARE(pointerWhileWaiting, Qt::BusyCursor);
        QCOMPARE(page(window), pageAfter);
        QCOMPARE(sent->text(), caption);
        for (const QString &name : names)
            QVERIFY2(child(window, qPrintable(name))->isEnabled(), qPrintable(name));
        // Override cursors form a stack, so one left behind would keep the busy pointer over the
        // whole application after the reply.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void languageSwitchDuringAWaitKeepsItShown()
    {
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        type(window, "auth_auth_email_lineEdit", racer);
        type(window, "auth_auth_pass_lineEdit", racerPassword);
        server->rule(QJsonObject{{"path", enginePath + "/User/authenticateUser"}, {"delayMs", 1500}});
        auto *sent = child<QPushButton>(window, "auth_auth_send_button");
        QString captionWhileWaiting;
        whileWaiting([&] {
            playerClick(child(window, "change_lang_ru"));
            captionWhileWaiting = sent->text();
        });
        // The language changes in the middle of this click. The waiting caption has to follow it
        // at once, and the caption put back afterwards must be the Russian one, so the launcher
        // cannot simply restore the text it had before the wait.
        playerClick(sent);
        QCOMPARE(captionWhileWaiting, QString("Подождите..."));
        QCOMPARE(page(window), 0);
        // The sign-in the player clicked brings the figures at once.
        QCOMPARE(child<QLabel>(window, "Online_value")->text(), QString("12 / 100"));
        QCOMPARE(sent->text(), QString("Войти"));
        QVERIFY(sent->isEnabled());
    }

    // A master service that fails leaves the loading page with the reason and a button that
    // runs the same check again, in the player's language.
    void loadingPageTriesTheSameCheckAgain_data()
    {
        // failingStep says when the master service goes down: before the window exists, at a typed
        // sign-in, or at a logout. The page after the retry differs because the failed step itself
        // is repeated: 0 after a sign-in, 2 after a logout although the account is still
        // remembered, 1 when the server is still down.
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("failingStep");
        QTest::addColumn<bool>("serverBack");
        QTest::addColumn<int>("pageAfterRetry");
        QTest::addColumn<QString>("failureText");
        QTest::addColumn<QString>("retryCaption");
        QTest::addColumn<QString>("connectingText");
        const QString en = "No connection to server.";
        const QString ru = "Нет соединения с сервером.";
        QTest::newRow("start-up, en") << QByteArray("en") << "start-up" << true << 0 << en << "Try again"
                                      << "Connecting...";
        QTest::newRow("start-up, ru") << QByteArray("ru") << "start-up" << true << 0 << ru << "Повторить"
                                      << "Подключение...";
        QTest::newRow("start-up, still down") << QByteArray("en") << "start-up" << false << 1 << en << "Try again"
                                              << "Connecting...";
        QTest::newRow("sign-in, en") << QByteArray("en") << "sign-in" << true << 0 << en << "Try again"
                                     << "Connecting...";
        QTest::newRow("logout, ru") << QByteArray("ru") << "logout" << true << 2 << ru << "Повторить"
                                    << "Подключение...";
    }
    void loadingPageTriesTheSameCheckAgain()
    {
        QFETCH(QByteArray, language);
        QFETCH(QString, failingStep);
        QFETCH(bool, serverBack);
        QFETCH(int, pageAfterRetry);
        QFETCH(QString, failureText);
        QFETCH(QString, retryCaption);
        QFETCH(QString, connectingText);
        TestFolder folder;
        // A remembered account would sign itself in at the start and leave nothing to type, so
        // this row starts without one. The other rows need it.
        if (failingStep == "sign-in")
            startIn(folder, QString(), QString(), language);
        else
            startIn(folder, racer, passwordDigest(racerPassword), language);
        const QJsonObject down{{"path", masterServicePath}, {"status", 503}};
        // The constructor already asks the master service, so for a failed start-up the rule must
        // be in place before the window is made.
        if (failingStep == "start-up")
            server->rule(down);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *retry = child<QPushButton>(window, "load_retry_button");
        // isVisibleTo() is false for a widget on a page that is not the current one of its stack,
        // so this also covers the button when the loading page itself is hidden.
        QCOMPARE(retry->isVisibleTo(&window), failingStep == "start-up");
        if (failingStep == "sign-in") {
            server->rule(down);
            type(window, "auth_auth_email_lineEdit", racer);
            type(window, "auth_auth_pass_lineEdit", racerPassword);
            click(window, "auth_auth_send_button");
        } else if (failingStep == "logout") {
            server->rule(down);
            click(window, "logout");
        }
        QCOMPARE(page(window), 1);
        QCOMPARE(desktop.texts(), QStringList{failureText});
        QCOMPARE(child<QLabel>(window, "load_msg")->text(), failureText);
        QVERIFY(retry->isVisibleTo(&window));
        QCOMPARE(retry->text(), retryCaption);

        server->reset();
        // Both answers are delayed by 1000 ms, so that the callback at 400 ms finds the check
        // still running. The reset before it removed the undelayed 503 and the requests counted so
        // far.
        server->rule(serverBack ? QJsonObject{{"path", masterServicePath}, {"delayMs", 1000}}
                                : QJsonObject{{"path", masterServicePath}, {"status", 503}, {"delayMs", 1000}});
        QString textWhileChecking;
        // Starts as true, so the case fails if the callback never ran.
        bool retryShownWhileChecking = true;
        whileWaiting([&] {
            textWhileChecking = child<QLabel>(window, "load_msg")->text();
            retryShownWhileChecking = retry->isVisibleTo(&window);
        });
        playerClick(retry);
        QCOMPARE(textWhileChecking, connectingText);
        QVERIFY(!retryShownWhileChecking);
        QCOMPARE(folder.logLines().count("on_load_retry_button_clicked"), 1);
        QCOMPARE(requestsTo(masterServicePath), 1);
        QCOMPARE(page(window), pageAfterRetry);
        QCOMPARE(retry->isVisibleTo(&window), !serverBack);
        // The first failure has shown one box. A retry that succeeds adds none; one that fails
        // tells the player again.
        QCOMPARE(desktop.texts().size(), serverBack ? 1 : 2);
        if (failingStep == "sign-in")
            QCOMPARE(getSettingsLauncher("login"), racer);
        // Only the sign-in row has a typed account to accept and store. The start-up retry uses
        // the remembered one, and the logout retry signs nobody in.
        QCOMPARE(folder.logLines().contains("set_start_window | check_user return 0"), failingStep == "sign-in");
    }

    // Whatever the server puts in a figure shows as the characters it sent.
    void serverFiguresShowAsPlainText_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::newRow("red heading with a link")
            << "<h1 style=\"color:red\"><a href=\"https://elsewhere.example/\">Join!</a></h1>";
        QTest::newRow("picture") << "<img src=\"news.png\" width=\"2000\" height=\"2000\">";
        QTest::newRow("bold") << "<b>12</b>";
        QTest::newRow("line break") << "12<br>34<br>56";
    }
    void serverFiguresShowAsPlainText()
    {
        QFETCH(QString, figure);
        server->setServerInfo(
            QJsonObject{{"onlineNumber", figure}, {"maxOnlinePlayers", 100}, {"numberOfRegistered", figure}});
        TestFolder folder;
        startIn(folder, racer, passwordDigest(racerPassword));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(page(window), 0);
        // The height of a plain one-line label serves as the measure. If a figure were taken as
        // rich text, a heading, a 2000-pixel picture or "12<br>34<br>56" on three lines would make
        // its label taller than this.
        const int lineHeight = child<QLabel>(window, "Ping_text")->sizeHint().height();
        auto *online = child<QLabel>(window, "Online_value");
        QCOMPARE(online->text(), figure + " / 100");
        QCOMPARE(child<QLabel>(window, "Registered_value")->text(), figure);
        for (const char *name : {"Online_value", "Registered_value", "Ping_value"}) {
            auto *label = child<QLabel>(window, name);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->sizeHint().height(), lineHeight);
        }
        // The status line shows names from the server's manifest.
        auto *status = child<QLabel>(window, "launch_status");
        // The slot is called directly, without a file check running. A one-letter text gives this
        // label's own height for one line, to compare with the height for the markup.
        window.on_changeStatusFilesChecker("x");
        const int statusHeight = status->sizeHint().height();
        window.on_changeStatusFilesChecker(figure);
        QCOMPARE(status->textFormat(), Qt::PlainText);
        QCOMPARE(status->sizeHint().height(), statusHeight);
    }

    // The banner's size is read from its header: what is too big is neither shown nor kept.
    void bannerSizeIsCheckedBeforeDecoding_data()
    {
        // The limit holds for each side and includes 4096 itself. A 4097 x 1 picture has just 4097
        // pixels and is refused all the same, so the area plays no part. Decoded at 32 bits per
        // pixel, 16000 x 16000 would take 1,024,000,000 bytes.
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the banner's own size") << pngOfSize(780, 332) << true << "";
        QTest::newRow("at the limit") << pngOfSize(4096, 4096) << true << "";
        QTest::newRow("one pixel too wide") << pngOfSize(4097, 1) << false
                                            << "4097x1 pixels, above the limit of 4096x4096";
        QTest::newRow("one pixel too tall") << pngOfSize(1, 4097) << false
                                            << "1x4097 pixels, above the limit of 4096x4096";
        QTest::newRow("16000 x 16000") << pngOfSize(16000, 16000) << false
                                       << "16000x16000 pixels, above the limit of 4096x4096";
        // Nothing decodes it, so it is kept as it came, as any failed banner is.
        QTest::newRow("not a picture") << QByteArray("<html>Not here</html>") << true << "";
    }
    void bannerSizeIsCheckedBeforeDecoding()
    {
        QFETCH(QByteArray, picture);
        QFETCH(bool, kept);
        QFETCH(QString, refusal);
        publishBanner(picture);
        TestFolder folder;
        startIn(folder, racer, passwordDigest(racerPassword));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(waitForBanner(folder));
        QCOMPARE(QFile::exists(folder.filePath("news.png")), kept);
        const QStringList refused = folder.logLines().filter("Info !! the image banner is refused: ");
        if (kept) {
            QCOMPARE(folder.read("news.png"), picture);
            QCOMPARE(refused, QStringList());
        } else {
            QCOMPARE(refused, QStringList{"Info !! the image banner is refused: " + refusal});
        }
        // The style is the same in all rows. When the picture was refused it names a file that
        // does not exist, so nothing is painted.
        QCOMPARE(child(window, "News_content")->styleSheet(), bannerStyle(folder));
    }

    void storedBannerAboveTheLimitIsNotDecoded_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("16000 x 16000") << pngOfSize(16000, 16000) << false;
        QTest::newRow("the banner's own size") << pngOfSize(780, 332) << true;
    }
    void storedBannerAboveTheLimitIsNotDecoded()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, shown);
        TestFolder folder;
        startIn(folder, racer, passwordDigest(racerPassword));
        // Placed before the window is made, as if left by an earlier start. The checks below do
        // not wait for the fetched banner, because the end of that fetch sets the style anew and
        // would hide what was decided about the stored file.
        folder.write("news.png", stored);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(page(window), 0);
        const QString style = shown ? bannerStyle(folder) : QString();
        QCOMPARE(child(window, "News_content")->styleSheet(), style);
        QCOMPARE(folder.logLines().filter("Info !! the stored image banner is not shown: "),
                 style.isEmpty() ? QStringList{"Info !! the stored image banner is not shown: 16000x16000 pixels, "
                                               "above the limit of 4096x4096"}
                                 : QStringList());
    }

    // The banner shows whatever the launcher's folder is called: the style sheet quotes its path.
    void bannerShowsFromAFolderOfAnyName()
    {
        // One plain colour over the whole picture, so a single pixel of the painted widget is
        // enough to tell whether the banner was found.
        QImage green(780, 332, QImage::Format_RGB32);
        green.fill(QColor(0, 200, 0));
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QVERIFY(green.save(&png, "PNG"));
        publishBanner(png.data());
        TestFolder folder;
        // Quotes and back slashes cannot stand in a Windows file name.
#ifdef Q_OS_WIN
        const QString oddName = "it's (1); odd & [x]";
#else
        // These characters have a meaning in a style sheet: quotes end a string, a back slash
        // starts an escape, and parentheses and the semicolon delimit url() and the declaration.
        const QString oddName = "it's \"odd\" (1); back\\slash";
#endif
        const QString odd = folder.filePath(oddName);
        QVERIFY(QDir().mkpath(odd));
        // The launcher works in the odd folder inside the test folder, so startIn(), which writes
        // to the test folder itself, cannot prepare it; both files are written by hand below. This
        // has to come before the window is made.
        setLauncherFolders(portableFolders(odd));
        QVERIFY(writeFile(odd + "/" + updaterProgramName(), ""));
        QVERIFY(writeFile(odd + "/settings.xml", "<SETTINGS><language>en</language><login>" + racer.toUtf8()
                                                     + "</login><pass>" + passwordDigest(racerPassword).toUtf8()
                                                     + "</pass></SETTINGS>"));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(page(window), 0);
        // The log lies in the odd folder too, so it is read by its path there rather than through
        // waitForBanner().
        QVERIFY(QTest::qWaitFor([&] { return folder.read(oddName + "/LOG.txt").contains("onChangeNewsImage"); }, 10000));
        QCOMPARE(folder.read(oddName + "/news.png"), png.data());
        QWidget *news = child(window, "News_content");
        const QImage shown = news->grab().toImage();
        // The centre is compared because the widget's edges may lie outside the picture if their
        // proportions differ.
        QCOMPARE(shown.pixelColor(shown.rect().center()), QColor(0, 200, 0));
    }

#ifndef Q_OS_WIN
    // A link named news.png is replaced by the banner itself; what it pointed to stays as it was.
    void bannerIsNeverWrittenThroughALink_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file") << true;
        QTest::newRow("dangling link") << false;
    }
    void bannerIsNeverWrittenThroughALink()
    {
        QFETCH(bool, targetExists);
        const QByteArray picture = pngOfSize(780, 332);
        publishBanner(picture);
        TestFolder folder;
        startIn(folder, racer, passwordDigest(racerPassword));
        const QString target = folder.filePath("elsewhere/precious.txt");
        QDir().mkpath(folder.filePath("elsewhere"));
        // In the dangling row the target's folder exists but the file does not. Writing through
        // the link would create it there, which the later check of its existence would show.
        if (targetExists)
            folder.write("elsewhere/precious.txt", "precious");
        QVERIFY(QFile::link(target, folder.filePath("news.png")));
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(waitForBanner(folder));
        QVERIFY(!QFileInfo(folder.filePath("news.png")).isSymLink());
        QCOMPARE(folder.read("news.png"), picture);
        QCOMPARE(QFile::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(folder.read("elsewhere/precious.txt"), QByteArray("precious"));
        QVERIFY(folder.logLines().contains("Info ## news.png was a symbolic link to '" + target
                                           + "'; it was replaced by a new file."));
    }
#endif

    // A banner that does not fit on the disk leaves the old one on the disk and shown.
    void bannerOnAFullDiskKeepsTheOldOne()
    {
        TestFolder folder;
        const QString cache = folder.filePath("cache");
        // Declared after the test folder, so it is destroyed first, while the folder that holds
        // its mount point still exists.
        const DiskOfItsOwn disk(cache, 64 * 1024);
        if (!disk.mounted)
            QSKIP("no small file system can be mounted here");
        const QByteArray old = pngOfSize(780, 332);
        // Another size than the old banner, so the two files differ and the comparison with the
        // old bytes can tell which one was kept.
        publishBanner(pngOfSize(700, 300));
        startIn(folder, racer, passwordDigest(racerPassword));
        LauncherFolders folders = portableFolders(folder.path());
        // Only the cache lies on the small disk. The settings and the log stay in the test folder,
        // so the failure can still be logged when the cache has no room left.
        folders.cacheFolder = cache;
        setLauncherFolders(folders);
        QVERIFY(writeFile(cache + "/news.png", old));
        // Comes after the old banner is stored, which needs some of the 64 KiB itself, and before
        // the window starts its fetch.
        disk.fill();

        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QVERIFY(waitForBanner(folder));
        QCOMPARE(folder.logLines().filter("Info !! failed to save the image banner"),
                 QStringList{"Info !! failed to save the image banner file: writing failed: No space left on device"});
        QCOMPARE(folder.read("cache/news.png"), old);
        // Hidden files are listed as well, so a partly written temporary file left beside the
        // banner would fail the comparison.
        QCOMPARE(QDir(cache).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "news.png"}));
        QCOMPARE(child(window, "News_content")->styleSheet(), "image: url(\"" + cache + "/news.png\");");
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
        // The slice runs to the end of the log, so the five lines must be the last ones. A refused
        // address is logged in full and never reaches the desktop's list of opened links.
        QCOMPARE(lines.mid(lines.indexOf("open records")),
                 (QStringList{"open records", "open rules",
                              "openWebLink | not a web address, ignored: javascript:alert(1)", "open web-map",
                              "openWebLink | not a web address, ignored: file:///etc/passwd"}));
    }
};

int main(int argc, char **argv)
{
    // Must come first: the address passed on the next line is built from the port, and
    // initTestCase() later starts the server on the same one.
    serverPort = freeLoopbackPort();
    return runWindowTest<TestMainWindowSignIn>(argc, argv, "http://127.0.0.1:" + QByteArray::number(serverPort));
}
#include "test_mainwindow_signin.moc"
