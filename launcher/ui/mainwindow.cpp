/*
 * Starts the launcher's window and ends the launcher. The constructor does the whole start-up in a
 * fixed order: the desktop and LocalData, the form, ServerData with the stored language and the
 * launch arguments, then, with the window shown, the update check, the account client and the
 * sign-in. Later steps read what earlier ones set, such as the modes taken from the arguments.
 * Closing the window leads to quitLauncher, which kills a running game and ends the process.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "accountclient.h"
#include "anticheat.h"
#include "buildsettings.h"
#include "eventlog.h"
#include "eventnesting.h"
#include "fileutil.h"
#include "interruptedupdate.h"
#include "launcherfolders.h"
#include "launchersettings.h"
#include "localdata.h"
#include "programnames.h"
#include "screenfit.h"
#include "serverdata.h"
#include "widgetdesktop.h"
#include "winesettings.h"

#include <QCloseEvent>
#include <QFont>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

#include <cstdlib>

MainWindow::MainWindow(Desktop *desktop, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    // The start-up waits like a handler: a statistics tick during its waits counts as nested.
    const HandlerLevel startUp;
    // The catalogues live in this library; whoever builds a window gets them.
    Q_INIT_RESOURCE(translations);
    // The form is laid out for the widths of the Windows dialog font; elsewhere the
    // nearest in width stands in.
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg 2"),
                               {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
    // Only the fallback is owned by the window; a desktop passed in stays the caller's and must
    // outlive its use here.
    if (!desktop) {
        ownDesktop = std::make_unique<WidgetDesktop>(this);
        desktop = ownDesktop.get();
    }
    localData = new LocalData(desktop);
    installStartCatalogue();
    localData->resetLog();
    connect(localData, &LocalData::downloading, this, &MainWindow::on_changeStatusFilesChecker);
    connect(localData, &LocalData::progressChanged, this, &MainWindow::showLaunchProgress);
    connect(localData, &LocalData::unpackFinished, this, &MainWindow::ReInstall_Successful);
    connect(localData, &LocalData::reInstallFailed, this, &MainWindow::ReInstall_Error);

    writeLog(QStringLiteral("Init ## Version: %1 %2 %3, client OS: %4 %5")
                 .arg(localData->name, localData->version, localData->releaseType, localData->clientOs,
                      localData->cpuArchitecture));
    if (BuildSettings::demoUpdateKey)
        writeLog(QStringLiteral("Init !! This build trusts the demo update key, whose private half is published: not for players"));
    writeLog(launcherFoldersLine());
    // The pointers in ui are set only from here on, so nothing above may touch a control. setupUi
    // also connects slots named on_object_signal to the controls of that name; renaming either
    // side silently cuts the link.
    ui->setupUi(this);
    connectEnterKeys();
    writeLog(QStringLiteral("Init ## Booting UI..."));
    ui->StatusFrame->setCurrentIndex(1);
    serverData = new ServerData(localData);
    // The code has just come from the settings, so it is not stored again.
    changeLanguage(getSettingsLauncher(QStringLiteral("language")), false);
    addWineSettings(ui->wineSettingsArea, localData);
    setUpKeyboard();
    // Must come before checkUpdaterPresence, which reads proxyMode and directMode, and before
    // fastJoin is read below.
    applyLaunchArguments();
    writeLog(QStringLiteral("Init ## ") + placeOnScreen(this));
    show();
    checkUpdaterPresence();
    // Still null while checkUpdaterPresence runs, as are statsTimer and anticheat; code reached
    // from there must not use them.
    accountClient = new AccountClient(serverData, localData);
    statsTimer = new QTimer(this);
    // One minute, so the first tick comes a minute after the start, not at once.
    statsTimer->setInterval(60000);
    connect(statsTimer, &QTimer::timeout, this, &MainWindow::onChangeActualServerStats);
    statsTimer->start();
    anticheat = new Anticheat();
    ui->Registered_value->hide();
    ui->Registered_text->hide();
    // These credentials are the stored ones, so they are not saved again, but a refusal is
    // reported.
    set_start_window(getSettingsLauncher(QStringLiteral("login")), getSettingsLauncher(QStringLiteral("pass")), false,
                     true);
    // Calls the handler of PLAY directly, so it has to wait until the account client, the
    // anticheat object and the start page are there.
    if (serverData->fastJoin) {
        writeLog(QStringLiteral("Init ## Fast Join mode enabled"));
        on_PLAY_clicked();
    } else {
        writeLog(QStringLiteral("Init ## Default startup"));
    }
    // Any value but "1", a missing one included, leaves the box clear. setChecked does not emit
    // clicked, so on_reinstall_check_clicked does not run here.
    ui->reinstall_check->setChecked(getSettingsLauncher(QStringLiteral("reinstall_base_game")) == QLatin1String("1"));
}

MainWindow::~MainWindow()
{
    // Frees only the struct of pointers; the controls and statsTimer are children of the window
    // and go with its base class.
    delete ui;
}

// click() does nothing on a disabled button, so Enter cannot send a form whose button is disabled.
void MainWindow::connectEnterKeys()
{
    // The forms' buttons take no focus, so Enter in a field sends its form.
    for (QLineEdit *field : {ui->auth_auth_email_lineEdit, ui->auth_auth_pass_lineEdit})
        connect(field, &QLineEdit::returnPressed, ui->auth_auth_send_button, &QPushButton::click);
    for (QLineEdit *field : {ui->auth_reg_email_lineEdit, ui->auth_reg_pass_lineEdit, ui->auth_reg_passa_lineEdit})
        connect(field, &QLineEdit::returnPressed, ui->auth_reg_send_button, &QPushButton::click);
}

void MainWindow::applyLaunchArguments()
{
    serverData->applyLaunchArguments(QCoreApplication::arguments());
    // Comes after the arguments, so the title is built from localData as they leave it.
    refreshWindowTitle();
}

void MainWindow::refreshWindowTitle()
{
    // No space is put before titleSuffix, so a suffix has to bring its own.
    setWindowTitle(localData->name + QLatin1Char(' ') + localData->version + QLatin1Char(' ')
                   + localData->releaseType + localData->titleSuffix);
}

void MainWindow::checkUpdaterPresence()
{
    if (!BuildSettings::selfUpdate) {
        writeLog(QStringLiteral("Init ## Launcher updates come from the package manager: this build does not update itself."));
        return;
    }
    // What an earlier update left behind is dealt with before a new one is looked for, and even
    // when the updater program is missing.
    finishInterruptedUpdate(localData);
    reportLastUpdateOutcome();
    removeFinishedUpdateBackup();
    if (!isExistingFile(companionProgramPath(updaterProgramName()))) {
        writeLog(QStringLiteral("Init !! Updater executable is missing."));
        localData->showMessage(tr("updater_not_found"));
        return;
    }
    // Proxy and direct mode each skip the check, as does a missing updater through the return
    // above.
    if (!serverData->proxyMode && !serverData->directMode)
        serverData->CheckUpdate();
}

void MainWindow::on_changeStatusFilesChecker(QString status)
{
    setLaunchStatus(status);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Does not return, so nothing placed after it would run.
    quitLauncher();
}

void MainWindow::quitLauncher()
{
    // Only asks the event loop to end; the lines below still run.
    QCoreApplication::quit();
    // Null until a game has been started.
    if (gameProcess && gameProcess->state() != QProcess::NotRunning) {
        writeLog(QStringLiteral("NFSW ## Game will be closed with the launcher as well."));
        gameProcess->kill();
    }
    writeLog(QStringLiteral("Quit ## Exit has been requested."));
    // Ends the process even from inside a nested wait. The stack is not unwound, so destructors of
    // local objects do not run, and whatever must happen before the end belongs above this line.
    std::exit(0);
}
