/*
 * Signs the player in, registers accounts and asks for password recovery, and moves StatusFrame
 * between its pages by the outcome. The sign-in form, the retry button and the logout all go
 * through set_start_window(), which takes the code of checkAccount() and either hands over to
 * acceptAccount() or shows the fitting page with a message. When the master service does not
 * answer, the arguments of the check are kept in failedCheck, so that a retry repeats it
 * unchanged. The text and button of the loading page follow masterServiceFailed, so
 * showConnectionState() has to run after each change of that flag.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "accountclient.h"
#include "eventlog.h"
#include "keyboardaccess.h"
#include "launchersettings.h"
#include "localdata.h"
#include "serverdata.h"

namespace {

// Page indexes of StatusFrame, so they must follow the order of its pages in the form.
// mainwindow_keyboard.cpp holds the same numbers and has to change with them.
enum StatusPage { MainPage = 0, LoadingPage = 1, AuthorizationPage = 2 };

const QString normalEmailStyle =
    QStringLiteral("color: rgb(255, 255, 255); background-color: rgb(22, 22, 22); padding: 5; border-radius: 5px;");
const QString missingEmailStyle = QStringLiteral("border: 1px solid red; ") + normalEmailStyle;

// An "@" somewhere, and a "." somewhere after the first "@".
bool looksLikeEmail(const QString &email)
{
    const int at = email.indexOf(QLatin1Char('@'));
    return at != -1 && email.indexOf(QLatin1Char('.'), at + 1) != -1;
}

} // namespace

// Returns true only when the account was accepted. The digest is what passwordDigest() made, not
// the password itself. With reportRefusal off, a refused account leads to the sign-in page without
// a message, while a server that cannot be reached is still reported.
bool MainWindow::set_start_window(const QString &email, const QString &digest, bool saveCredentials,
                                  bool reportRefusal)
{
    writeLog(QStringLiteral("Changing a stacked widget"));
    QString description;
    int result = 0;
    {
        // The block ends the wait before the switch below opens a message or moves the focus.
        // sender() is null when no signal led to this call.
        const RequestWait wait(this, sender());
        result = checkAccount(email, digest, description);
        if (result == 0) {
            acceptAccount(email, digest, saveCredentials);
            return true;
        }
    }
    switch (result) {
    // checkAccount() gives this code when the master service fails its check, before the account
    // is asked about.
    case -1:
        showMasterServiceFailure({email, digest, saveCredentials, reportRefusal});
        return false;
    case 1:
        writeLog(QStringLiteral("set_start_window | check_user return 1"));
        ui->StatusFrame->setCurrentIndex(AuthorizationPage);
        if (reportRefusal) {
            // This one reply has a translated text; another reply is shown as it came, and an
            // empty one shows nothing.
            if (description == QLatin1String("LOGIN ERROR"))
                localData->showMessage(tr("wrong_login_password"));
            else if (!description.isEmpty())
                localData->showMessage(description);
        }
        // Called directly because StatusFrame signals only a real change of page: after a refusal
        // on the sign-in page the index stays the same.
        focusFirstControl();
        return false;
    default:
        writeLog(QStringLiteral("set_start_window | check_user return 2"));
        ui->StatusFrame->setCurrentIndex(AuthorizationPage);
        localData->showMessage(tr("server_not_found"));
        focusFirstControl();
        return false;
    }
}

// Takes back the failure of an earlier try first, so that the loading page stops offering a retry
// while the new check runs. The result is -1 or the code of check_user(), where 0 means accepted.
int MainWindow::checkAccount(const QString &email, const QString &digest, QString &description)
{
    masterServiceFailed = false;
    showConnectionState();
    if (!serverData->checkMasterService())
        return -1;
    return accountClient->check_user(email, digest, description);
}

// The main page is set up while StatusFrame may still show another page, and it is brought to the
// front only then.
void MainWindow::acceptAccount(const QString &email, const QString &digest, bool saveCredentials)
{
    if (saveCredentials) {
        writeLog(QStringLiteral("set_start_window | check_user return 0"));
        updateSettingsLauncher(QStringLiteral("login"), email);
        updateSettingsLauncher(QStringLiteral("pass"), digest);
    }
    on_play_button_clicked();
    onChangeActualServerStats();
    ui->StatusFrame->setCurrentIndex(MainPage);
    startNewsBanner();
    writeLog(QStringLiteral("set_start_window | set images"));
    writeLog(QStringLiteral("set_start_window | done"));
}

// The loading page tells why it stays and offers to try the same check again.
void MainWindow::showMasterServiceFailure(const AccountCheck &check)
{
    // On a retry, set_start_window() works with references to the fields of failedCheck, so they
    // must keep their values until this point.
    failedCheck = check;
    masterServiceFailed = true;
    // Has to come before focusFirstControl(), which passes over a retry button that is still
    // hidden.
    showConnectionState();
    ui->StatusFrame->setCurrentIndex(LoadingPage);
    localData->showMessage(tr("server_not_found"));
    focusFirstControl();
}

// Derives both widgets from the flag alone, so a change of language can call it at any time to get
// the right text back.
void MainWindow::showConnectionState()
{
    ui->load_msg->setText(masterServiceFailed ? tr("server_not_found") : tr("load_msg"));
    ui->load_retry_button->setVisible(masterServiceFailed);
}

void MainWindow::on_load_retry_button_clicked()
{
    writeLog(QStringLiteral("on_load_retry_button_clicked"));
    set_start_window(failedCheck.email, failedCheck.digest, failedCheck.saveCredentials, failedCheck.reportRefusal);
}

void MainWindow::on_auth_auth_send_button_clicked()
{
    writeLog(QStringLiteral("on_auth_auth_send_button_clicked"));
    const QString email = ui->auth_auth_email_lineEdit->text();
    const QString password = ui->auth_auth_pass_lineEdit->text();
    if (email.isEmpty() || password.isEmpty()) {
        localData->showMessage(tr("fields_are_not_filled"));
        return;
    }
    // From here on only the digest is used, both for the check and for the stored settings.
    set_start_window(email, passwordDigest(password), true, true);
}

void MainWindow::on_auth_reg_send_button_clicked()
{
    writeLog(QStringLiteral("on_auth_reg_send_button_clicked"));
    const QString email = ui->auth_reg_email_lineEdit->text();
    const QString password = ui->auth_reg_pass_lineEdit->text();
    const QString repetition = ui->auth_reg_passa_lineEdit->text();
    if (email.isEmpty() || password.isEmpty() || repetition.isEmpty()) {
        localData->showMessage(tr("fields_are_not_filled"));
        return;
    }
    if (!looksLikeEmail(email)) {
        localData->showMessage(tr("login_is_don't_email"));
        return;
    }
    // Compared as typed, before the digest is made, so a slip in either field never reaches the
    // server.
    if (password != repetition) {
        localData->showMessage(tr("passwords_do_not_match"));
        return;
    }
    QString description;
    bool registered = false;
    {
        const RequestWait wait(this, ui->auth_reg_send_button);
        registered = accountClient->registration(email, passwordDigest(password), description);
    }
    // The text in description tells the failures apart: a known reply is translated, another one
    // is shown as it is, and an empty one counts as no answer.
    if (registered)
        localData->showMessage(tr("successfully_registered"));
    else if (description == QLatin1String("Registration Error: Email already exists!"))
        localData->showMessage(tr("email_already_exists"));
    else if (!description.isEmpty())
        localData->showMessage(description);
    else
        localData->showMessage(tr("server_not_found"));
}

void MainWindow::recoverPassword()
{
    // The stored login goes first; the field of the sign-in page counts only when none is stored.
    QString email = getSettingsLauncher(QStringLiteral("login"));
    if (email.isEmpty())
        email = ui->auth_auth_email_lineEdit->text();
    if (email.isEmpty()) {
        // The red frame stays while the player types the address in.
        ui->auth_auth_email_lineEdit->setStyleSheet(missingEmailStyle);
        localData->showMessage(tr("enter_recovery_mail"));
        ui->auth_auth_email_lineEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString reply;
    {
        const RequestWait wait(this, sender());
        reply = accountClient->forgotPassword(email);
    }
    localData->showMessage(reply.isEmpty() ? tr("server_not_found") : reply);
}

void MainWindow::on_auth_auth_forgot_pass_button_clicked()
{
    recoverPassword();
}

void MainWindow::on_logged_forgot_password_clicked()
{
    recoverPassword();
}

// A change of the text puts the normal style back in place of the red border that
// recoverPassword() sets. A style sheet is replaced as a whole, so the focus frame has to be
// worked in again here.
void MainWindow::on_auth_auth_email_lineEdit_textChanged(const QString &)
{
    ui->auth_auth_email_lineEdit->setStyleSheet(withFocusFrame(normalEmailStyle, ui->auth_auth_email_lineEdit));
}

void MainWindow::on_logout_clicked()
{
    writeLog(QStringLiteral("on_logout_clicked"));
    set_start_window(QString(), QString(), true, false);
}
