#include "localdata.h"

#include "desktop.h"
#include "eventlog.h"
#include "filedownloader.h"
#include "fileutil.h"
#include "launchersettings.h"
#include "pickerfolder.h"
#include "safeunzip.h"
#include "timeleftestimate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>

namespace {

// Beside the archive while it arrives, with its resume record; see FileDownloader.
QString partialArchivePath(const QString &archivePath)
{
    return archivePath + QStringLiteral(".tavrix-partial");
}

} // namespace

bool LocalData::installBaseGame(const QString &archiveUrl)
{
    installError = None;
    if (!askYesNo(tr("reinstall_base_game")))
        return false;

    // In the game folder when there is one: after a cut or a closed launcher that is where
    // the download can go on.
    QString folder = window->chooseFolder(tr("set_game_path_new"),
                                          pickerStartFolder(getSettingsLauncher(QStringLiteral("path_to_game"))));
    if (folder.isEmpty()) {
        installError = FolderNotChosen;
        emit reInstallFailed();
        return false;
    }
    folder += QLatin1Char('/');
    updateSettingsLauncher(QStringLiteral("path_to_game"), folder + QStringLiteral("nfsw.exe"));

    QTemporaryFile writeTest(folder + QStringLiteral("write_test"));
    if (!writeTest.open()) {
        installError = FolderAccess;
        emit reInstallFailed();
        return false;
    }
    writeTest.remove();

    const QString archivePath = folder + baseGameArchiveName;
    downloadBaseGameArchive(archiveUrl, archivePath);
    // A failed download leaves no archive, so the unpacking reports its own failure too.
    unpackBaseGameArchive(folder, archivePath);
    return true;
}

void LocalData::downloadBaseGameArchive(const QString &archiveUrl, const QString &archivePath)
{
    writeLog(QStringLiteral("FileDownloader ## Base game archive download started."));
    QFile::remove(archivePath);
    const QUrl url(archiveUrl, QUrl::TolerantMode);
    const QString folder = QDir::cleanPath(QFileInfo(archivePath).path());
    const QString partialPath = partialArchivePath(archivePath);
    const qint64 unpackedBytes = unpackedArchiveSize(url);

    auto *downloader = new FileDownloader(url, partialPath, FileDownloader::Resumable, this);
    qint64 bytesTotal = -1;
    qint64 roomNeeded = 0;
    bool lacksRoom = false;
    connect(downloader, &FileDownloader::responseStarted, this, [&, downloader](qint64 total) {
        bytesTotal = total;
        logResumption(*downloader, total);
        roomNeeded = qMax<qint64>(0, total - downloader->bytesKept()) + qMax<qint64>(0, unpackedBytes);
        lacksRoom = !hasRoomForBaseGame(folder, roomNeeded, unpackedBytes);
        if (lacksRoom)
            downloader->cancel(QStringLiteral("not enough space on the disk"));
    });
    TimeLeftEstimate estimate;
    QElapsedTimer clock;
    clock.start();
    connect(downloader, &FileDownloader::downloadProgress, this,
            [&](qint64 bytesReceived, qint64 total, double speedMBps) {
                bytesTotal = qMax(bytesTotal, total);
                estimate.add(clock.elapsed(), bytesReceived);
                emit downloading(baseGameDownloadStatus(bytesReceived, total, speedMBps, estimate.secondsLeft(total)));
                emit progressChanged(downloadPercent(bytesReceived, total), 100);
            });
    QString errorString;
    bool failed = false;
    connect(downloader, &FileDownloader::downloadError, this, [&errorString, &failed](const QString &error) {
        errorString = error;
        failed = true;
    });
    // The downloader reports every end from the event loop, even an archive file it could
    // not create, so this wait always hears it.
    downloader->waitUntilDownloaded();
    // The handlers hold on to this function's variables.
    disconnect(downloader, nullptr, this, nullptr);
    // A partial file that could not even be created leaves the archive missing, which the
    // unpacking reports.
    if (!failed && QFile::exists(partialPath) && !moveIntoPlace(partialPath, archivePath, errorString))
        failed = true;
    if (lacksRoom) {
        showMessage(tr("base_game_needs_space")
                        .arg(QDir::toNativeSeparators(folder), sizeText(roomNeeded, true),
                             sizeText(QStorageInfo(folder).bytesAvailable(), false)));
        emit reInstallFailed();
    } else if (failed) {
        if (downloader->canResume())
            writeLog(QStringLiteral("FileDownloader ## %1 bytes of the base game archive are kept for the next attempt.")
                         .arg(QFileInfo(partialPath).size()));
        reportArchiveDownloadError(archivePath, errorString, bytesTotal - QFileInfo(partialPath).size(),
                                   downloader->canResume());
    }
    downloader->deleteLater();
}

void LocalData::reportArchiveDownloadError(const QString &archivePath, const QString &errorString, qint64 bytesNeeded,
                                           bool resumable)
{
    const QString folder = QDir::cleanPath(QFileInfo(archivePath).path());
    const qint64 shortfall = diskSpaceShortfall(folder, bytesNeeded);
    QString message = tr("download_error_reason");
    if (shortfall > 0) {
        writeLog(QStringLiteral("FileDownloader !! not enough space on the disk for ") + baseGameArchiveName
                 + QStringLiteral(": %1 bytes more needed").arg(shortfall));
        message += tr("not_enough_disk_space").arg(QDir::toNativeSeparators(folder));
    } else {
        message += errorString;
    }
    if (resumable)
        message += QStringLiteral("\n\n") + tr("download_resumes");
    showMessage(message);
    emit reInstallFailed();
}

void LocalData::unpackBaseGameArchive(const QString &folder, const QString &archivePath)
{
    writeLog(QStringLiteral("FileDownloader ## ") + baseGameArchiveName + QStringLiteral(" archive unpacking started."));
    emit downloading(tr("unpacking_base_game"));
    emit progressChanged(0, 0);
    auto *watcher = new QFutureWatcher<SafeUnzipResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, archivePath, watcher] { finishBaseGameUnpack(archivePath, watcher); });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), safeUnzip, archivePath, folder));
}

void LocalData::finishBaseGameUnpack(const QString &archivePath, QFutureWatcher<SafeUnzipResult> *watcher)
{
    QFile::remove(archivePath);
    const SafeUnzipResult result = watcher->result();
    if (result.ok && !result.files.isEmpty()) {
        writeLog(QStringLiteral("FileDownloader ## ") + baseGameArchiveName + QStringLiteral(" archive unpacking finished."));
        emit unpackFinished();
    } else {
        writeLog(QStringLiteral("FileDownloader !! ") + baseGameArchiveName + QStringLiteral(" archive unpacking failed."));
        writeLog(QStringLiteral("finishBaseGameUnpack | ")
                 + (result.ok ? QStringLiteral("the archive holds no files") : result.error));
        QString message = tr("reinstall_unpack_error");
        if (result.spaceShortfall > 0) {
            const QString folder = QDir::cleanPath(QFileInfo(archivePath).path());
            message += QStringLiteral("\n\n") + tr("not_enough_disk_space").arg(QDir::toNativeSeparators(folder));
        }
        showMessage(message);
        emit reInstallFailed();
    }
    watcher->deleteLater();
}
