/*
 * Runs one update from check to restart as a chain of slots on the window's thread. The statement
 * is downloaded first, then its signature, and only a statement that passes the check lets the
 * archive download begin. The archive is then installed on a worker thread, and installFinished()
 * takes the result back on the window's thread. Refusals and failures go through fail(), which
 * records the outcome, cleans up and shows a notice before the launcher returns. The update lock,
 * taken in the constructor, covers all work in the launcher folder, and noticeShown decides what
 * closing the window does.
 */
#include "mainwindow.h"
#include "filedownloader.h"
#include "installedentry.h"
#include "launcherexit.h"
#include "launcherfolders.h"
#include "programnames.h"
#include "ui_mainwindow.h"
#include "updatefolder.h"
#include "updateoutcomerecord.h"

#include "buildsettings.h"

#include <QCloseEvent>
#include <QCryptographicHash>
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

// The folder address must end in a slash, or its last part is replaced: "x.zip" against
// "/updates/linux/" gives "/updates/linux/x.zip", but against "/updates/linux" it gives
// "/updates/x.zip".
QUrl fileUrl(const QUrl &folder, const char *name)
{
    return folder.resolved(QUrl(QLatin1String(name)));
}

// What went wrong, in English, for the outcome record and the log.
QString englishReason(const UpdateOutcome &outcome)
{
    // An error value without a case below would keep this empty text, leaving just ": " and the
    // detail, so a new value needs its case here and in failureText().
    const char *kind = "";
    switch (outcome.error) {
    case UpdateError::None:
        return QString();
    case UpdateError::Download:
        kind = "the archive could not be downloaded";
        break;
    case UpdateError::StatementDownload:
        kind = "the statement could not be downloaded";
        break;
    case UpdateError::Signature:
        kind = "the statement is not signed with this build's key";
        break;
    case UpdateError::OtherProduct:
        kind = "it is not an update of this launcher";
        break;
    case UpdateError::OtherPlatform:
        kind = "it is for another platform";
        break;
    case UpdateError::OtherRelease:
        kind = "it is for another release channel";
        break;
    case UpdateError::NotNewer:
        kind = "it is older than the running launcher";
        break;
    case UpdateError::SameVersion:
        kind = "it is the running version";
        break;
    case UpdateError::ArchiveMismatch:
        kind = "the archive is not the one the statement describes";
        break;
    case UpdateError::UnsafeArchive:
        kind = "the archive is unsafe";
        break;
    case UpdateError::DamagedArchive:
        kind = "the archive is damaged";
        break;
    case UpdateError::TooLarge:
        kind = "it is too large";
        break;
    case UpdateError::WriteFailed:
        kind = "the launcher folder could not be written";
        break;
    case UpdateError::Obstructed:
        kind = "something in the launcher folder is in the way";
        break;
    case UpdateError::ReplaceFailed:
        kind = "launcher files could not be replaced";
        break;
    case UpdateError::RecoveryFailed:
        kind = "an interrupted update could not be put right";
        break;
    }
    return QLatin1String(kind) + QStringLiteral(": ") + outcome.detail;
}

} // namespace

// The lock path is made from folder, so the class must declare folder before updateLock: members
// are initialised in the order of their declaration, not in the order of this list.
MainWindow::MainWindow(const QUrl &updateFolder, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , updateFolder(updateFolder)
    , folder(launcherFolders().programFolder)
    , build{QLatin1String(BuildSettings::updatePlatform), QLatin1String(BuildSettings::version),
            QLatin1String(BuildSettings::releaseType), QByteArray(BuildSettings::updatePublicKeyHex)}
    , updateLock(UpdateFolder::lockPath(folder))
{
    ui->setupUi(this);
    if (BuildSettings::demoUpdateKey) {
        auto *demoKeyNote = new QLabel(tr("This build trusts the demo update key: for the demo and tests only."), this);
        demoKeyNote->setWordWrap(true);
        ui->gridLayout->addWidget(demoKeyNote, 2, 0, 1, 3);
    }
    // Connected before setFuture() is called, so the end of even a very short installation is not
    // missed.
    connect(&installation, &QFutureWatcher<UpdateOutcome>::finished, this, &MainWindow::installFinished);
    // The lock of a killed updater is free again at once; a running one is never taken over.
    updateLock.setStaleLockTime(0);
    // Does not wait for the lock. This way out must not go through fail(), whose cleanup would
    // work on the folder the other updater is changing.
    if (!updateLock.tryLock(0)) {
        qWarning() << "Updater: another updater is changing the launcher folder";
        showNotice(tr("Another update of the launcher is under way. This window closes by itself."));
        return;
    }
    // Needs the lock, and comes before the first download so that no update starts on a folder
    // that could not be put right. Here the result counts; the later calls ignore it.
    const UpdateOutcome leftovers = UpdateFolder::removeLeftovers(folder);
    if (!leftovers.succeeded()) {
        qWarning() << "Updater: an interrupted update could not be put right:" << leftovers.detail;
        fail(leftovers);
        return;
    }
    qInfo().noquote() << "Updater: launcher" << build.version << build.releaseType << "on" << build.platform
                      << "in" << folder << "; update folder" << updateFolder.toString(QUrl::RemoveUserInfo);
    ui->TextStatus->setText(tr("Checking the update..."));
    statementDownloader = new FileDownloader(fileUrl(updateFolder, UpdateFiles::statementName),
                                             UpdateFiles::statementLimit, this);
    // The download began in the constructor, yet connecting now loses nothing: a failure found
    // there is queued and arrives from the event loop.
    connect(statementDownloader, &FileDownloader::downloaded, this, &MainWindow::statementDownloaded);
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::statementDownloaded()
{
    if (!statementDownloader->errorString().isEmpty()) {
        qWarning() << "Updater: statement download failed:" << statementDownloader->errorString();
        // statementText is still empty here, so fail() shows the reason but record() writes
        // nothing.
        fail(UpdateOutcome{UpdateError::StatementDownload, statementDownloader->errorString()});
        return;
    }
    // Kept byte for byte, because the signature check and the hash in record() both work on this
    // text. Once it is set, outcomes are recorded.
    statementText = statementDownloader->downloadedData();
    // The size of a signature serves as the limit: a longer reply ends as a failed download, while
    // a shorter one goes on to checkStatement().
    signatureDownloader = new FileDownloader(fileUrl(updateFolder, UpdateFiles::signatureName),
                                             UpdateFiles::signatureSize, this);
    connect(signatureDownloader, &FileDownloader::downloaded, this, &MainWindow::signatureDownloaded);
}

void MainWindow::signatureDownloaded()
{
    if (!signatureDownloader->errorString().isEmpty()) {
        qWarning() << "Updater: signature download failed:" << signatureDownloader->errorString();
        fail(UpdateOutcome{UpdateError::StatementDownload, signatureDownloader->errorString()});
        return;
    }
    // Also fills statement, whose fields failureText() quotes for some refusals. The archive
    // download below relies on its size, so it must not start before this check has passed.
    const UpdateOutcome checked = checkStatement(statementText, signatureDownloader->downloadedData(), build, &statement);
    if (!checked.succeeded()) {
        qWarning().noquote() << "Updater: update refused:" << englishReason(checked);
        fail(checked);
        return;
    }
    qInfo().noquote() << "Updater: signed statement of" << statement.product << statement.version
                      << statement.releaseType << "for" << statement.platform << "," << statement.size << "bytes";
    ui->TextStatus->setText(tr("Downloading..."));
    // The signed size is the download limit. With a size of 1000, a body of 1001 bytes is stopped,
    // while one of 900 passes here and is left for installUpdate() to judge by size and hash.
    downloader = new FileDownloader(fileUrl(updateFolder, UpdateFiles::archiveName), UpdateFolder::archivePath(folder),
                                    statement.size, this);
    connect(downloader, &FileDownloader::downloaded, this, &MainWindow::Unzip);
    connect(downloader, &FileDownloader::progress, this, &MainWindow::change_downloader_progressbar);
}

void MainWindow::change_downloader_progressbar()
{
    ui->progressBar->setMaximum(int(downloader->total));
    ui->progressBar->setValue(int(downloader->received));
}

void MainWindow::Unzip()
{
    // Comes before the general error check, because passing the limit sets errorString() too and
    // would otherwise be reported as a failed transfer, with the advice to try again later.
    if (downloader->exceededLimit()) {
        qWarning() << "Updater: download failed:" << downloader->errorString();
        fail(UpdateOutcome{UpdateError::ArchiveMismatch,
                           QStringLiteral("the host sends more than the %1 bytes of the statement").arg(statement.size)});
        return;
    }
    if (!downloader->errorString().isEmpty()) {
        qWarning() << "Updater: download failed:" << downloader->errorString();
        // A full disk and a broken connection both end the transfer, but the player needs
        // different advice for each.
        const UpdateError error = downloader->writeFailed() ? UpdateError::WriteFailed : UpdateError::Download;
        fail(UpdateOutcome{error, downloader->errorString()});
        return;
    }
    // The launcher has normally ended long before; the player learns why a slow one holds things up.
    const bool launcherEnded = waitForLauncherExit(launcherProgramName(), 0);
    ui->TextStatus->setText(launcherEnded ? tr("Extracting...") : tr("Waiting for the launcher to close..."));
    // The worker gets copies in local variables. Using the members in the lambda would capture
    // this and let the worker read the window's data from another thread.
    const QString launcherFolder = folder;
    const UpdateStatement described = statement;
    // Size and hash were taken from the bytes as they arrived, so the archive need not be read
    // again to get them.
    const qint64 size = downloader->bodyBytes();
    const QByteArray sha256 = downloader->bodySha256();
    QLabel *status = ui->TextStatus;
    installation.setFuture(QtConcurrent::run([=] {
        if (!launcherEnded) {
            // Waits at most 10000 ms, logged as 10 s, and this thread does the waiting so that the
            // window keeps responding. The installation follows either way.
            if (!waitForLauncherExit(launcherProgramName(), launcherExitWaitMs))
                qWarning() << "Updater:" << launcherProgramName() << "is still running after"
                           << launcherExitWaitMs / 1000 << "s";
            // Widgets may be touched only from their own thread. With the label as context, the
            // call is queued to that thread.
            QMetaObject::invokeMethod(status, [status] { status->setText(tr("Extracting...")); });
        }
        return installUpdate(launcherFolder, described, size, sha256, launcherProgramName());
    }));
}

void MainWindow::installFinished()
{
    const UpdateOutcome outcome = installation.result();
    if (!outcome.succeeded()) {
        qWarning().noquote() << "Updater: update not installed:" << englishReason(outcome);
        fail(outcome);
        return;
    }
    qInfo().noquote() << "Updater: version" << statement.version << "installed";
    // The outcome is written before the cleanup and before the launcher starts.
    record(outcome);
    recordInstalledVersion(folder, statement.version);
    ui->TextStatus->setText(tr("Done! Running the launcher..."));
    UpdateFolder::removeLeftovers(folder);
    // If the launcher does not start, the notice ends the updater with exit code 1, although the
    // update is installed and recorded as such.
    if (startLauncher())
        QCoreApplication::exit(0);
    else
        showNotice(launcherMissingText());
}

// The launcher is checked for before the notice is worded, so the text promises its start only
// when the program is there. startLauncherAfterNotice then leaves the start itself to endNotice().
void MainWindow::fail(const UpdateOutcome &outcome)
{
    record(outcome);
    UpdateFolder::removeLeftovers(folder);
    if (!launcherExists()) {
        showNotice(launcherMissingText());
        return;
    }
    // The launcher comes after the notice, or its window would hide the reason.
    startLauncherAfterNotice = true;
    QString text = failureText(outcome);
    // record() uses the same isRefusal(), so this sentence appears for the outcomes that are
    // recorded as Refused.
    if (outcome.isRefusal())
        text += QLatin1Char(' ') + tr("The launcher does not offer this update again; it offers the next one the server "
                                      "publishes.");
    showNotice(text + QStringLiteral("\n\n")
               + tr("Your current launcher starts in a few seconds, or as soon as you close this window."));
}

void MainWindow::record(const UpdateOutcome &outcome)
{
    // Only a statement names the update the outcome is about.
    if (statementText.isEmpty())
        return;
    UpdateOutcomeRecord outcomeRecord;
    outcomeRecord.version = statement.version;
    // The hash tells apart two statements that carry the same version.
    outcomeRecord.statement =
        QString::fromLatin1(QCryptographicHash::hash(statementText, QCryptographicHash::Sha256).toHex());
    outcomeRecord.result = outcome.succeeded() ? UpdateOutcomeRecord::Installed
                           : outcome.isRefusal() ? UpdateOutcomeRecord::Refused
                                                 : UpdateOutcomeRecord::Failed;
    // Empty after a success, since englishReason() returns no text for UpdateError::None.
    outcomeRecord.reason = englishReason(outcome);
    QString error;
    // A record that cannot be written is only logged; the outcome itself stands.
    if (!outcomeRecord.write(folder, &error))
        qWarning().noquote() << "Updater: the outcome could not be recorded:" << error;
}

// Sets noticeShown, after which closing the window and the timer both lead to endNotice(). It also
// works from the constructor, as the timer fires only once the event loop runs.
void MainWindow::showNotice(const QString &text)
{
    noticeShown = true;
    ui->TextStatus->setText(text);
    // The bar means nothing any more; the reason gets the room, at the window's width.
    ui->progressBar->hide();
    // Asked for after the bar is hidden, so its row takes no room. In a window of 400 by 65, a
    // text that needs 120 makes it 400 by 120; a layout whose height does not depend on its width
    // answers -1 and changes nothing.
    const int needed = centralWidget()->heightForWidth(width());
    if (needed > height())
        resize(width(), needed);
    QTimer::singleShot(failureNoticeMs, this, &MainWindow::endNotice);
}

void MainWindow::endNotice()
{
    // Closing the window does not cancel the timer, so a second call can follow; the flag keeps it
    // from starting the launcher twice.
    if (!noticeShown)
        return;
    noticeShown = false;
    if (startLauncherAfterNotice && !startLauncher())
        qWarning() << "Updater: cannot start" << launcherProgramName();
    // main() turns off quitting with the last window, so the event loop has to be ended
    // explicitly.
    QCoreApplication::exit(1);
}

// Some texts leave out outcome.detail; the outcome record still holds it through englishReason().
// Fields of statement are quoted as checkStatement() left them.
QString MainWindow::failureText(const UpdateOutcome &outcome) const
{
    switch (outcome.error) {
    case UpdateError::None:
        break;
    case UpdateError::Download:
        return tr("The update could not be downloaded (%1). Try the update again later.").arg(outcome.detail);
    case UpdateError::StatementDownload:
        return tr("The update could not be checked: its signed description could not be downloaded (%1). Try the "
                  "update again later.")
            .arg(outcome.detail);
    case UpdateError::Signature:
        return tr("The downloaded update is not signed with the server's key, so it was not installed. Please tell "
                  "the server staff.");
    case UpdateError::OtherProduct:
        return tr("The published update is not an update of this launcher, so it was not installed. Please tell the "
                  "server staff.");
    case UpdateError::OtherPlatform:
        // The arg() with two values fills both places in one pass, so a "%2" inside the
        // statement's platform name stays plain text.
        return tr("The published update is built for %1, not for this launcher (%2), so it was not installed. Please "
                  "tell the server staff.")
            .arg(statement.platform, build.platform);
    case UpdateError::OtherRelease:
        return tr("The published update belongs to the %1 channel, not to this launcher's %2 channel, so it was not "
                  "installed. Please tell the server staff.")
            .arg(statement.releaseType, build.releaseType);
    case UpdateError::NotNewer:
        return tr("The published update is version %1, older than your launcher (%2), so it was not installed: an "
                  "update never takes the launcher back to an older version. Please tell the server staff.")
            .arg(statement.version, build.version);
    case UpdateError::SameVersion:
        return tr("The published update is version %1, the version you already have, so nothing was installed. "
                  "Please tell the server staff.")
            .arg(statement.version);
    case UpdateError::ArchiveMismatch:
        return tr("The downloaded update archive is not the one the server signed, so it was not installed. Please "
                  "tell the server staff.");
    case UpdateError::UnsafeArchive:
        return tr("The update archive holds files that would be written outside the launcher folder, so it was "
                  "not installed. Please tell the server staff.");
    case UpdateError::DamagedArchive:
        return tr("The update archive is damaged, so it was not installed. Please tell the server staff.");
    case UpdateError::TooLarge:
        // The shift by 20 divides by 1048576 and turns bytes into MiB: 268435456 would show as
        // 256.
        return tr("The update would take more than %1 MiB once unpacked, far more than a launcher needs, so it was "
                  "not installed. Please tell the server staff.")
            .arg(UpdateFiles::unpackedLimit >> 20);
    case UpdateError::WriteFailed:
        return tr("The update could not be written to the launcher folder. Make sure the folder is writable and "
                  "the disk has free space, then try the update again.");
    // The detail stands in the middle of this sentence, so it has to read as a clause and not as a
    // bare error code.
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

// Writes to the log as well as building the text, so it is called once for each notice.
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
    // A folder with the launcher's name does not count as the launcher.
    return QFileInfo(launcherPath()).isFile();
}

// Started detached, the launcher lives on after the updater exits, with the launcher folder as its
// working directory. False means that the program is missing or could not be started.
bool MainWindow::startLauncher()
{
    return launcherExists() && QProcess::startDetached(launcherPath(), QStringList(), folder);
}

void MainWindow::cancelDownloads()
{
    // Goes over the addresses of the members, so the members themselves become null; a download
    // that never began is null already, and deleting it does nothing.
    for (FileDownloader **transfer : {&statementDownloader, &signatureDownloader, &downloader}) {
        // The downloader's destructor disconnects it first, so no slot here runs for an aborted
        // transfer. It also closes the archive file, which must happen before the file is removed
        // below.
        delete *transfer;
        *transfer = nullptr;
    }
    removeTree(UpdateFolder::archivePath(folder));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Moving the files takes a moment and must not be cut short.
    if (installation.isRunning()) {
        // Refusing the event keeps the window open. This covers the wait for the launcher too,
        // since that is part of the same worker run.
        event->ignore();
        return;
    }
    event->accept();
    // Closing during a notice just ends it early, with the same launcher start and exit code as
    // when the time runs out.
    if (noticeShown) {
        endNotice();
        return;
    }
    // Closed before the update was in: nothing changed, and the player gets the launcher back.
    qInfo() << "Updater: closed before the update was installed";
    // The transfers end and the partial archive goes before the launcher is started again.
    cancelDownloads();
    if (updateLock.isLocked() && !startLauncher())
        qWarning() << "Updater: cannot start" << launcherProgramName();
    // Closing early is the player's choice and not a failure, hence 0, where a notice ends with 1.
    QCoreApplication::exit(0);
}
