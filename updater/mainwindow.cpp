#include "mainwindow.h"
#include "filedownloader.h"
#include "launcherexit.h"
#include "launcherfolders.h"
#include "programnames.h"
#include "ui_mainwindow.h"
#include "updatefolder.h"
#include "updateinstaller.h"

#include "buildsettings.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent>

namespace {

// Long enough to read why the update failed.
constexpr int failureNoticeMs = 8000;
// The launcher quits at once; one still running after this is stuck, and the update goes on
// without it (a file it holds open then stops the update cleanly).
constexpr int launcherExitWaitMs = 10000;
// A launcher build with its runtime is some tens of MB; a reply above this is no archive of ours.
constexpr qint64 archiveLimit = qint64(256) << 20;
// The signature is 64 bytes.
constexpr qint64 signatureLimit = 4096;

QUrl signatureUrlOf(QUrl url)
{
    url.setPath(url.path() + QStringLiteral(".sig"));
    return url;
}

} // namespace

MainWindow::MainWindow(const QUrl &archiveUrl, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , signatureUrl(signatureUrlOf(archiveUrl))
    , folder(launcherFolders().programFolder)
    , updateLock(UpdateFolder::lockPath(folder))
{
    ui->setupUi(this);
    if (BuildSettings::demoUpdateKey) {
        auto *demoKeyNote = new QLabel(tr("This build trusts the demo update key: for the demo and tests only."), this);
        demoKeyNote->setWordWrap(true);
        ui->gridLayout->addWidget(demoKeyNote, 2, 0, 1, 3);
    }
    connect(&installation, &QFutureWatcher<UpdateOutcome>::finished, this, &MainWindow::installFinished);
    // The lock of a killed updater is free again at once; a running one is never taken over.
    updateLock.setStaleLockTime(0);
    if (!updateLock.tryLock(0)) {
        qWarning() << "Updater: another updater is changing the launcher folder";
        showNotice(tr("Another update of the launcher is under way. This window closes by itself."));
        return;
    }
    const UpdateOutcome leftovers = UpdateFolder::removeLeftovers(folder);
    if (!leftovers.succeeded()) {
        qWarning() << "Updater: an interrupted update could not be put right:" << leftovers.detail;
        fail(failureText(leftovers));
        return;
    }
    downloader = new FileDownloader(archiveUrl, UpdateFolder::archivePath(folder), archiveLimit, this);
    connect(downloader, &FileDownloader::downloaded, this, &MainWindow::Unzip);
    connect(downloader, &FileDownloader::progress, this, &MainWindow::change_downloader_progressbar);
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::change_downloader_progressbar()
{
    ui->progressBar->setMaximum(int(downloader->total));
    ui->progressBar->setValue(int(downloader->received));
}

void MainWindow::Unzip()
{
    if (!downloader->errorString().isEmpty()) {
        qWarning() << "Updater: download failed:" << downloader->errorString();
        const UpdateError error = downloader->writeFailed() ? UpdateError::WriteFailed : UpdateError::Download;
        fail(failureText(UpdateOutcome{error, downloader->errorString()}));
        return;
    }
    ui->TextStatus->setText(tr("Checking the update..."));
    signatureDownloader = new FileDownloader(signatureUrl, signatureLimit, this);
    connect(signatureDownloader, &FileDownloader::downloaded, this, &MainWindow::signatureDownloaded);
}

void MainWindow::signatureDownloaded()
{
    if (!signatureDownloader->errorString().isEmpty()) {
        qWarning() << "Updater: signature download failed:" << signatureDownloader->errorString();
        fail(failureText(UpdateOutcome{UpdateError::SignatureDownload, signatureDownloader->errorString()}));
        return;
    }
    // The launcher has normally ended long before; the player learns why a slow one holds things up.
    const bool launcherEnded = waitForLauncherExit(launcherProgramName(), 0);
    ui->TextStatus->setText(launcherEnded ? tr("Extracting...") : tr("Waiting for the launcher to close..."));
    const QByteArray signature = signatureDownloader->downloadedData();
    const QString launcherFolder = folder;
    QLabel *status = ui->TextStatus;
    installation.setFuture(QtConcurrent::run([signature, launcherFolder, launcherEnded, status] {
        if (!launcherEnded) {
            if (!waitForLauncherExit(launcherProgramName(), launcherExitWaitMs))
                qWarning() << "Updater:" << launcherProgramName() << "is still running after"
                           << launcherExitWaitMs / 1000 << "s";
            QMetaObject::invokeMethod(status, [status] { status->setText(tr("Extracting...")); });
        }
        return installUpdate(launcherFolder, signature, QByteArray(BuildSettings::updatePublicKeyHex),
                             launcherProgramName());
    }));
}

void MainWindow::installFinished()
{
    const UpdateOutcome outcome = installation.result();
    if (!outcome.succeeded()) {
        qWarning() << "Updater: update not installed:" << outcome.detail;
        fail(failureText(outcome));
        return;
    }
    ui->TextStatus->setText(tr("Done! Running the launcher..."));
    UpdateFolder::removeLeftovers(folder);
    if (startLauncher())
        QCoreApplication::exit(0);
    else
        showNotice(launcherMissingText());
}

void MainWindow::fail(const QString &text)
{
    UpdateFolder::removeLeftovers(folder);
    if (!launcherExists()) {
        showNotice(launcherMissingText());
        return;
    }
    // The launcher comes after the notice, or its window would hide the reason.
    startLauncherAfterNotice = true;
    showNotice(text + QStringLiteral("\n\n")
               + tr("Your current launcher starts in a few seconds, or as soon as you close this window."));
}

void MainWindow::showNotice(const QString &text)
{
    noticeShown = true;
    ui->TextStatus->setText(text);
    // The bar means nothing any more; the reason gets the room, at the window's width.
    ui->progressBar->hide();
    const int needed = centralWidget()->heightForWidth(width());
    if (needed > height())
        resize(width(), needed);
    QTimer::singleShot(failureNoticeMs, this, &MainWindow::endNotice);
}

void MainWindow::endNotice()
{
    if (!noticeShown)
        return;
    noticeShown = false;
    if (startLauncherAfterNotice && !startLauncher())
        qWarning() << "Updater: cannot start" << launcherProgramName();
    QCoreApplication::exit(1);
}

QString MainWindow::failureText(const UpdateOutcome &outcome) const
{
    switch (outcome.error) {
    case UpdateError::None:
        break;
    case UpdateError::Download:
        return tr("The update could not be downloaded (%1). Try the update again later.").arg(outcome.detail);
    case UpdateError::SignatureDownload:
        return tr("The update could not be checked: its signature could not be downloaded (%1). Try the update "
                  "again later.")
            .arg(outcome.detail);
    case UpdateError::Signature:
        return tr("The downloaded update is not signed with the server's key, so it was not installed. Please "
                  "tell the server staff.");
    case UpdateError::UnsafeArchive:
        return tr("The update archive holds files that would be written outside the launcher folder, so it was "
                  "not installed. Please tell the server staff.");
    case UpdateError::DamagedArchive:
        return tr("The update archive is damaged, so it was not installed. Try the update again later.");
    case UpdateError::WriteFailed:
        return tr("The update could not be written to the launcher folder. Make sure the folder is writable and "
                  "the disk has free space, then try the update again.");
    case UpdateError::Obstructed:
        return tr("The update was not installed: in the launcher folder, %1. Move it away, then accept the update "
                  "again.")
            .arg(outcome.detail);
    case UpdateError::ReplaceFailed:
        return tr("Some launcher files could not be replaced, so the launcher was left as it was. Close every "
                  "launcher and game window, then accept the update again.");
    case UpdateError::RecoveryFailed:
        return tr("An interrupted update could not be put right (%1). Close every launcher and game window, then "
                  "start the launcher again.")
            .arg(outcome.detail);
    }
    return QString();
}

QString MainWindow::launcherMissingText() const
{
    qWarning() << "Updater: cannot start" << launcherProgramName() << "(missing)";
    return tr("The launcher program %1 could not be started. Download the launcher again from the server's "
              "website.")
        .arg(launcherProgramName());
}

QString MainWindow::launcherPath() const
{
    // The launcher beside the updater only, never one found on the search path.
    return companionProgramPath(launcherProgramName());
}

bool MainWindow::launcherExists() const
{
    return QFileInfo(launcherPath()).isFile();
}

bool MainWindow::startLauncher()
{
    return launcherExists() && QProcess::startDetached(launcherPath(), QStringList(), folder);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Moving the files takes a moment and must not be cut short.
    if (installation.isRunning()) {
        event->ignore();
        return;
    }
    event->accept();
    if (noticeShown) {
        endNotice();
        return;
    }
    // Closed during the download: the part of the archive on disk goes too.
    delete signatureDownloader;
    signatureDownloader = nullptr;
    delete downloader;
    downloader = nullptr;
    removeTree(UpdateFolder::archivePath(folder));
    QCoreApplication::exit(0);
}
