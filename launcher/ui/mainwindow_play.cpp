/*
 * Takes the player from the PLAY button to a running game and deals with its end. A click passes
 * the rules agreement, then either installs the base game or goes to InitGameStart, which signs
 * in, checks the files and starts the process. From there on QProcess signals drive the work:
 * started begins the supervision, while gameStartFailed or processFinished ends the attempt. The
 * command, process, output tail and run time are members because those later slots need them.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "accountclient.h"
#include "anticheat.h"
#include "eventlog.h"
#include "fileutil.h"
#include "gameoutputtail.h"
#include "gameprocess.h"
#include "launchersettings.h"
#include "localdata.h"
#include "loggedtext.h"
#include "serverdata.h"

#include <QProcess>

namespace {

// The Windows status 0xC0000005 as a signed 32-bit exit code: 3221225477 - 4294967296 =
// -1073741819.
constexpr int accessViolation = -1073741819;
// A game that ends this soon without a window seen has failed to start.
constexpr qint64 quickGameEndMs = 15000;
constexpr int shownGameOutputLines = 12;

// Whom the player turns to after a failed check; empty when a box of its own has told it.
QString fileCheckFailureText(LocalData::FileCheckFault fault)
{
    switch (fault) {
    case LocalData::FileCheckFault::Room:
    // The empty text makes InitGameStart skip its own box, so the player is not told twice.
    case LocalData::FileCheckFault::ManifestCut:
        return QString();
    case LocalData::FileCheckFault::Server:
        return MainWindow::tr("file_check_server_fault");
    case LocalData::FileCheckFault::None:
    case LocalData::FileCheckFault::Folder:
        break;
    }
    return MainWindow::tr("FileCheckerError");
}

} // namespace

void MainWindow::on_PLAY_clicked()
{
    // The setting itself is the answer: it is read again after the question, and anything but "1"
    // ends the click with PLAY still enabled.
    if (getSettingsLauncher(QStringLiteral("agree_rules")) != QLatin1String("1")) {
        localData->askRulesAgreement(serverData->url_to_rules());
        if (getSettingsLauncher(QStringLiteral("agree_rules")) != QLatin1String("1"))
            return;
    }
    // Disabled before the sign-in, check or download begins, so a second click cannot start
    // another attempt meanwhile.
    ui->PLAY->setEnabled(false);
    writeLog(QStringLiteral("on_PLAY_clicked"));

    if (getSettingsLauncher(QStringLiteral("reinstall_base_game")) == QLatin1String("1")) {
        const QString archiveUrl = serverData->url_to_contentpack();
        // Without an address the reinstall mode is switched off as well, so the next click goes on
        // to an ordinary start.
        if (archiveUrl.isEmpty()) {
            localData->showMessage(tr("reinstall_archive_link_empty"));
            leaveReinstallMode(true);
            return;
        }
        writeLog(QStringLiteral("FileDownloader ## Base game download mode"));
        // On true this click is over and PLAY stays disabled; ReInstall_Successful and
        // ReInstall_Error are the ways on from an installation.
        if (localData->installBaseGame(archiveUrl))
            return;
        switch (localData->installError) {
        case LocalData::None:
            leaveReinstallMode(true);
            break;
        case LocalData::FolderNotChosen:
            localData->showMessage(tr("reinstall_folder_not_chosen"));
            break;
        case LocalData::FolderAccess:
            localData->showMessage(tr("reinstall_folder_no_access"));
            break;
        default:
            break;
        }
        return;
    }

    if (localData->setPathToGame(false)) {
        InitGameStart();
        return;
    }
    writeLog(QStringLiteral("on_PLAY_clicked() | user not set the path to the game"));
    ui->PLAY->setEnabled(true);
}

// Also entered from ReInstall_Successful, with PLAY disabled in both cases. Each check that fails
// must therefore enable PLAY again before it returns; after a start that duty passes to
// gameStartFailed and processFinished.
void MainWindow::InitGameStart()
{
    // Nothing else is done for a game that cannot start on this system at all.
    if (!gameCanStart(getSettingsLauncher(QStringLiteral("path_to_game")))) {
        setLaunchStatus(QString());
        ui->PLAY->setEnabled(true);
        return;
    }
    QString UserId;
    QString LoginToken;
    QString Description;
    // False is reported as a server not found, and the stored login and password are kept for the
    // next try.
    if (!accountClient->authorization(getSettingsLauncher(QStringLiteral("login")),
                                      getSettingsLauncher(QStringLiteral("pass")), UserId, LoginToken, Description)) {
        localData->showMessage(tr("server_not_found"));
        ui->PLAY->setEnabled(true);
        return;
    }
    // Here the call succeeded but gave no usable account: the stored login and password are
    // emptied, so the next start does not repeat them.
    if (UserId == QLatin1String("0") || LoginToken.isEmpty()) {
        updateSettingsLauncher(QStringLiteral("login"), QString());
        updateSettingsLauncher(QStringLiteral("pass"), QString());
        ui->StatusFrame->setCurrentIndex(2);
        ui->PLAY->setEnabled(true);
        return;
    }

    setLaunchStatus(tr("checking_files_the_game"));
    QString attributesChecksum;
    // With the check disabled, FileChecker is not called at all and attributesChecksum stays
    // empty; checkAttributes then tells the supervision the same.
    if (serverData->fileCheckEnabled
        && !localData->FileChecker(serverData->filechecker_url(), serverData->filechecker_default_path(),
                                   attributesChecksum)) {
        const QString failure = fileCheckFailureText(localData->fileCheckFault);
        if (!failure.isEmpty())
            localData->showMessage(failure + QStringLiteral("\n\n") + tr("contacts"));
        setLaunchStatus(QString());
        ui->PLAY->setEnabled(true);
        return;
    }

    setLaunchStatus(tr("running_the_game"));
    const QString gamePath = getSettingsLauncher(QStringLiteral("path_to_game"));
    const GameCommand command = gameCommand(
        gamePath, {QStringLiteral("VELMORA"), serverData->engineUrl(), LoginToken, UserId});
    // Kept beyond this method: the started handler passes it to the supervision, and
    // processFinished needs it to interpret the exit code.
    gameStart = command;
    gameProcess = new QProcess();
    gameProcess->setProcessEnvironment(command.environment);
    gameOutput = new GameOutputTail(gameProcess);
    connect(gameProcess, &QProcess::errorOccurred, this, &MainWindow::gameStartFailed);
    connect(gameProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &MainWindow::processFinished);
    // Supervision is for a game that runs. A start can fail inside start() itself (on Windows
    // whenever the program cannot be created), and such a game must leave no timer behind.
    const bool checkAttributes = serverData->fileCheckEnabled;
    // The path, checksum and flag are captured by value because the signal may come after this
    // method has returned.
    connect(gameProcess, &QProcess::started, this, [this, gamePath, attributesChecksum, checkAttributes] {
        gameRunTime.start();
        anticheat->startSupervision(directoryOf(gamePath), attributesChecksum, checkAttributes, gameProcess, gameStart);
    });
    writeLog(QStringLiteral("on_PLAY_clicked() | starting the game | ") + serverData->engineUrl());
    // Does not wait for the game, so the "done" below means only that the start was requested. The
    // connections above must exist by now, as a failure may be signalled inside this call.
    gameProcess->start(command.program, command.arguments);
    writeLog(QStringLiteral("on_PLAY_clicked() | done"));
}

void MainWindow::gameStartFailed(QProcess::ProcessError error)
{
    // Other errors do not end the attempt here; after a crash QProcess also sends finished, which
    // processFinished handles.
    if (error != QProcess::FailedToStart)
        return;
    // A game that never started sends no finished signal: end the attempt here.
    const QString reason = gameProcess->errorString();
    writeLog(QStringLiteral("NFSW !! The game could not be started: ") + reason);
    anticheat->stopSupervision();
    ui->PLAY->setEnabled(true);
    setLaunchStatus(QString());
    localData->showMessage(tr("game_start_failed") + reason);
}

void MainWindow::processFinished(int exitCode, QProcess::ExitStatus status)
{
    // Asked before the supervision stops, so the answer cannot depend on what stopping it resets.
    const bool windowSeen = anticheat->gameWindowSeen();
    anticheat->stopSupervision();
    const GameExit end = gameExit(gameStart, exitCode, status);
    const int code = end.code;
    // Reset for each ended game: reportQuickGameEnd and the branches below may both ask for the
    // output, and the flag lets it into the log once.
    gameOutputLogged = false;
    // With no window seen, an end after 14999 ms counts as quick and one after 15000 ms does not.
    // This report comes in addition to the boxes below.
    if (!windowSeen && gameRunTime.isValid() && gameRunTime.elapsed() < quickGameEndMs)
        reportQuickGameEnd(end.signalName.isEmpty() ? QString::number(code) : end.signalName);
    // A signal takes precedence over the code. With no signal and code 0 neither branch runs, and
    // the game ends without a box from here.
    if (!end.signalName.isEmpty()) {
        writeLog(QStringLiteral("process finished with signal ") + end.signalName);
        writeGameOutput();
        localData->showMessage(tr("game_ended_by_signal").arg(end.signalName));
        on_feedback_button_clicked();
    } else if (code != 0) {
        const QString number = QString::number(code);
        writeLog(QStringLiteral("process finished with code ") + number);
        writeGameOutput();
        if (code == accessViolation || code == 5 || code == -6) {
            if (localData->askYesNo(QStringLiteral("Error:") + number + QStringLiteral(" | ") + tr("gameCrashHelp")
                                    + QLatin1Char('\n') + tr("contacts") + QStringLiteral("\n\n")
                                    + tr("open_url_to_game")))
                openWebLink(serverData->url_to_download_the_game());
        } else if (code == 255) {
            localData->showMessage(QStringLiteral("Error:") + number + QStringLiteral(" | ") + tr("dis_antivirus")
                                   + QStringLiteral("\n\n") + tr("contacts"));
        } else {
            // Any other code, such as 3, is shown as a bare number and leads to the feedback page.
            localData->showMessage(QStringLiteral("process finished with code ") + number);
            on_feedback_button_clicked();
        }
    }
    // The tail has served once its game has ended.
    if (gameOutput)
        gameOutput->deleteLater();
    ui->PLAY->setEnabled(true);
    setLaunchStatus(QString());
    onChangeActualServerStats();
}

// Written before any box is shown: the box tells the player to send LOG.txt.
void MainWindow::writeGameOutput()
{
    if (gameOutput && !gameOutputLogged)
        gameOutput->writeToLog();
    gameOutputLogged = true;
}

// A game that ends before its window ever showed did not start: whatever its code, the player
// is shown what it (and Wine) said last.
void MainWindow::reportQuickGameEnd(const QString &exit)
{
    // One decimal is kept: 4230 ms is shown as 4.2.
    const QString seconds = QString::number(double(gameRunTime.elapsed()) / 1000.0, 'f', 1);
    writeLog(QStringLiteral("NFSW !! The game ended %1 s after its start without showing its window (exit: %2)")
                 .arg(seconds, exit));
    writeGameOutput();
    // The box says the game is not running: the status must not say otherwise behind it.
    setLaunchStatus(QString());
    // The game receives the login token as an argument and might print it, so the lines are masked
    // before they are shown.
    const QString lastWords = gameOutput ? maskedSecrets(gameOutput->lastLines(shownGameOutputLines)) : QString();
    if (lastWords.isEmpty())
        localData->showMessage(tr("game_ended_at_once_silent").arg(seconds, exit));
    else
        localData->showMessage(tr("game_ended_at_once").arg(seconds, exit, lastWords));
}

void MainWindow::ReInstall_Successful()
{
    // PLAY stays disabled because InitGameStart follows at once; clearing the setting keeps the
    // next click from installing again.
    leaveReinstallMode(false);
    setLaunchStatus(QString());
    InitGameStart();
}

void MainWindow::ReInstall_Error()
{
    // The reinstall setting is not touched here: if it is still "1", the next click tries the
    // installation again.
    ui->PLAY->setEnabled(true);
    setLaunchStatus(QString());
}

// Setting and switch change together. setChecked sends no clicked signal, so
// on_reinstall_check_clicked does not run and turn the setting back on.
void MainWindow::leaveReinstallMode(bool enablePlay)
{
    ui->PLAY->setEnabled(enablePlay);
    updateSettingsLauncher(QStringLiteral("reinstall_base_game"), QStringLiteral("0"));
    ui->reinstall_check->setChecked(false);
}

void MainWindow::setLaunchStatus(const QString &status)
{
    // The status is compared below as translated text, so a caller must pass the same tr key for
    // the bar to be hidden.
    ui->launch_status->setText(status);
    // The bar belongs to a running check or download; any other status ends it.
    if (status.isEmpty() || status == tr("running_the_game"))
        ui->launch_progress->hide();
}

void MainWindow::showLaunchProgress(int value, int maximum)
{
    ui->launch_progress->setRange(0, maximum);
    ui->launch_progress->setValue(value);
    ui->launch_progress->show();
}
