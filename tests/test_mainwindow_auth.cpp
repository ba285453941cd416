/*
 * Drives the sign-in, registration and recovery forms of a real MainWindow with synthetic keys and
 * clicks while the master service cannot be reached. Each test fills a TestFolder through startIn
 * first and builds the window afterwards, because the constructor already tries the master service
 * and shows its failure. The results are read from three places: the boxes the ScriptedDesktop
 * recorded, the lines in the folder's log, and the state of the widgets. Tests that count the
 * boxes of one action clear the record of the start-up box before acting.
 */
#include "launchersettings.h"
#include "mainwindow.h"
#include "programnames.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "windowtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

// Replaces the field's text the way a player would, with one key event per character. Clearing
// first makes the result exactly the given text; an empty text sends no keys, so the field ends up
// empty.
void type(MainWindow &window, const char *name, const QString &text)
{
    auto *edit = child<QLineEdit>(window, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Has to run before the window is constructed. The settings argument is raw XML placed after the
// language element, so the caller must pass well-formed elements; without it the file holds the
// language alone.
void startIn(const TestFolder &folder, const QByteArray &settings = QByteArray())
{
    folder.write(updaterProgramName(), "");
    folder.write("settings.xml", "<SETTINGS><language>en</language>" + settings + "</SETTINGS>");
}

// Counts requests indirectly, through a line that appears in the log once for each. The window's
// start-up accounts for the first one, so 1 means that nothing has been asked since, and 2 means
// one further request. The count matches whole lines, not parts of them.
int requestsMade(const TestFolder &folder)
{
    return folder.logLines().count("Changing a stacked widget");
}

} // namespace

// The forms' own checks, and what the window does when the master service cannot be reached.
class TestMainWindowAuth : public QObject
{
    Q_OBJECT

private slots:
    // Registers the compiled-in resources explicitly, since Qt does not do so by itself when they
    // are linked from a static library. It runs once, ahead of the first test that builds a
    // window.
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    // Page 1 of StatusFrame is the loading page. The box and the log line are already there when
    // the constructor returns, so the start-up attempt finishes inside it and no waiting is
    // needed.
    void unreachableMasterServiceShowsTheLoadingPage()
    {
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        QCOMPARE(child<QStackedWidget>(window, "StatusFrame")->currentIndex(), 1);
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown[0].text, QString("No connection to server."));
        QVERIFY(folder.logLines().contains("Init !! Master-service connection failed"));

        // Logging out asks the master service again: the request count goes from 1 to 2, a second
        // box with the same text follows, and the loading page stays.
        click(window, "logout");
        QCOMPARE(folder.logLines().count("on_logout_clicked"), 1);
        QCOMPARE(requestsMade(folder), 2);
        QCOMPARE(child<QStackedWidget>(window, "StatusFrame")->currentIndex(), 1);
        QCOMPARE(desktop.shown.size(), 2);
        QCOMPARE(desktop.shown[1].text, QString("No connection to server."));
    }

    // Each row leaves at least one field empty. A row with both filled would pass the form's check
    // and go on to the server.
    void signInNeedsBothFields_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("no password") << "racer@example.org" << "";
        QTest::newRow("no e-mail") << "" << "secret";
        QTest::newRow("neither") << "" << "";
    }
    void signInNeedsBothFields()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        // Drops the start-up failure, so that the single box counted below can only come from the
        // click.
        desktop.shown.clear();
        type(window, "auth_auth_email_lineEdit", email);
        type(window, "auth_auth_pass_lineEdit", password);
        click(window, "auth_auth_send_button");
        // The click's own line being the last one shows that the handler stopped at its check:
        // nothing was logged after it, and the request count still stands at the 1 from start-up.
        QCOMPARE(folder.logLines().last(), QString("on_auth_auth_send_button_clicked"));
        QCOMPARE(requestsMade(folder), 1);
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown[0].text, QString("Fields are not filled."));
    }

    void enterInAFieldSendsItsForm_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("sign-in e-mail") << "auth_auth_email_lineEdit" << "on_auth_auth_send_button_clicked";
        QTest::newRow("sign-in password") << "auth_auth_pass_lineEdit" << "on_auth_auth_send_button_clicked";
        QTest::newRow("registration e-mail") << "auth_reg_email_lineEdit" << "on_auth_reg_send_button_clicked";
        QTest::newRow("registration repetition") << "auth_reg_passa_lineEdit" << "on_auth_reg_send_button_clicked";
    }
    // The fields are left empty on purpose. The form's own check then answers at once, and the log
    // line tells which of the two forms Enter has sent.
    void enterInAFieldSendsItsForm()
    {
        QFETCH(QString, field);
        QFETCH(QString, logLine);
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        desktop.shown.clear();
        QTest::keyClick(child(window, qPrintable(field)), Qt::Key_Return);
        // Exactly one line: Enter must not send the form twice, for instance through the field and
        // a default button together.
        QCOMPARE(folder.logLines().count(logLine), 1);
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown[0].text, QString("Fields are not filled."));
    }

    // The rows fix which check wins. An empty e-mail also lacks an @, and an empty repetition also
    // differs from the password, yet both report unfilled fields, so that check comes first. The
    // e-mail check wants a dot somewhere after the @: first.last@example has its dot only before
    // it and is refused.
    void registrationChecksTheFormBeforeAsking_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repetition");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty e-mail") << "" << "a" << "a" << "Fields are not filled.";
        QTest::newRow("empty repetition") << "x@y.z" << "a" << "" << "Fields are not filled.";
        QTest::newRow("no @") << "racer.example.org" << "a" << "a" << "Please enter an Email";
        QTest::newRow("dot only before @") << "first.last@example" << "a" << "a" << "Please enter an Email";
        // The two differ in the case of one letter, so the comparison has to be case-sensitive.
        QTest::newRow("different repetition") << "racer@example.org" << "Secret" << "secret"
                                              << "Passwords do not match.";
        // Both pass the e-mail check; the unreachable server answers them.
        QTest::newRow("dot right after @") << "racer@.org" << "a" << "a" << "No connection to server.";
        QTest::newRow("dot at the end") << "racer@org." << "a" << "a" << "No connection to server.";
    }
    void registrationChecksTheFormBeforeAsking()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, repetition);
        QFETCH(QString, message);
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        desktop.shown.clear();
        type(window, "auth_reg_email_lineEdit", email);
        type(window, "auth_reg_pass_lineEdit", password);
        type(window, "auth_reg_passa_lineEdit", repetition);
        click(window, "auth_reg_send_button");
        QVERIFY(folder.logLines().contains("on_auth_reg_send_button_clicked"));
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown[0].text, message);
        // The form keeps what was typed.
        QCOMPARE(child<QLineEdit>(window, "auth_reg_email_lineEdit")->text(), email);
        QCOMPARE(child<QLineEdit>(window, "auth_reg_passa_lineEdit")->text(), repetition);
    }

    // With the sign-in e-mail empty, the recovery button asks for an address and marks the field
    // red. The mark must go as soon as something is typed.
    void recoveryWithoutAnyEmailMarksTheField()
    {
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        desktop.shown.clear();
        auto *email = child<QLineEdit>(window, "auth_auth_email_lineEdit");
        // Taken before the click, so that the later comparison is with the style the field really
        // had.
        const QString normal = email->styleSheet();
        click(window, "auth_auth_forgot_pass_button");
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown[0].text,
                 QString("Enter the mail of the account you want to recover. Then press this button again."));
        // The marked style is a red border put in front of these plain declarations, without any
        // selector. The normal style wraps the same declarations in QLineEdit rules.
        const QString plain("color: rgb(255, 255, 255); background-color: rgb(22, 22, 22); padding: 5; border-radius: 5px;");
        QCOMPARE(email->styleSheet(), "border: 1px solid red; " + plain);
        // A single typed character is enough to bring the normal style back.
        QTest::keyClick(email, Qt::Key_R);
        QCOMPARE(email->styleSheet(), normal);
        // Unmarked, the field keeps the frame that shows keyboard focus.
        QCOMPARE(normal, "QLineEdit { border: 2px solid transparent; } QLineEdit { " + plain
                             + " } QLineEdit:focus { border: 2px solid rgb(64, 183, 59); }");
        // The settings page's button does the same.
        email->clear();
        // The field holds the typed letter until it is cleared above; the button on the settings
        // page needs it empty to reach the same answer. Its box is the second since the record was
        // cleared.
        click(window, "logged_forgot_password");
        QVERIFY(email->styleSheet().startsWith("border: 1px solid red; "));
        QCOMPARE(desktop.shown.size(), 2);
    }

    void passwordFieldsHideWhatIsTyped()
    {
        TestFolder folder;
        startIn(folder);
        ScriptedDesktop desktop;
        MainWindow window(&desktop);
        for (const char *name : {"auth_auth_pass_lineEdit", "auth_reg_pass_lineEdit", "auth_reg_passa_lineEdit"})
            QCOMPARE(child<QLineEdit>(window, name)->echoMode(), QLineEdit::Password);
        for (const char *name : {"auth_auth_email_lineEdit", "auth_reg_email_lineEdit"})
            QCOMPARE(child<QLineEdit>(window, name)->echoMode(), QLineEdit::Normal);
        // Tab runs through the sign-in form and its buttons, then the registration form; buttons
        // take focus from the keyboard only.
        child<QStackedWidget>(window, "StatusFrame")->setCurrentIndex(2);
        window.activateWindow();
        // QApplication::focusWidget() gives null while no window of the program is active, and the
        // lines below use its result directly.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        child(window, "auth_auth_email_lineEdit")->setFocus();
        QStringList order{QApplication::focusWidget()->objectName()};
        // Four Tabs after the starting field give the five names compared below. Each key goes to
        // whatever has the focus at that moment, so a wrong step shows up in the list from there
        // on.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{"auth_auth_email_lineEdit", "auth_auth_pass_lineEdit", "auth_auth_send_button",
                                     "auth_auth_forgot_pass_button", "auth_reg_email_lineEdit"}));
        QCOMPARE(child(window, "auth_auth_send_button")->focusPolicy(), Qt::TabFocus);
    }
};

int main(int argc, char **argv)
{
    // The host that cannot be reached is what the expected messages above rest on.
    return runWindowTest<TestMainWindowAuth>(argc, argv, unreachableHost());
}
#include "test_mainwindow_auth.moc"
