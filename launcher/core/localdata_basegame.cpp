#include "localdata.h"

#include "desktop.h"
#include "eventlog.h"
#include "filedownloader.h"
#include "fileutil.h"
#include "keptarchive.h"
#include "launchersettings.h"
#include "pickerfolder.h"
#include "resumerecord.h"
#include "safeunzip.h"
#include "timeleftestimate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTimer>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>

namespace {

// Beside the archive while it arrives, with its resume record; see FileDownloader.
QString partialArchivePath(const QString &archivePath)
{
    return archivePath + QStringLiteral(".tavrix-partial");
}

// A body of untold size is stopped this far short of filling the disk: a cancelled download
// still writes what waits for the disk (up to about 28 MiB), and more arrives between two looks
// at the file's size.
constexpr qint64 untoldSizeHeadroom = 128 * 1024 * 1024;
// Progress is told at most ten times a second, too seldom at the pace of a near host.
constexpr int untoldSizeWatchMs = 10;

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
    if (isKeptArchive(archivePath, QUrl(archiveUrl, QUrl::TolerantMode)))
        writeLog(QStringLiteral("FileDownloader ## The base game archive kept from the last attempt is unpacked without "
                                "downloading it again."));
    else
        downloadBaseGameArchive(archiveUrl, archivePath);
    // A failed download leaves no archive, so the unpacking reports its own failure too.
    unpackBaseGameArchive(folder, archivePath);
    return true;
}

void LocalData::downloadBaseGameArchive(const QString &archiveUrl, const QString &archivePath)
{
    writeLog(QStringLiteral("FileDownloader ## Base game archive download started."));
    removeKeptArchive(archivePath);
    const QUrl url(archiveUrl, QUrl::TolerantMode);
    const QString folder = QDir::cleanPath(QFileInfo(archivePath).path());
    const QString partialPath = partialArchivePath(archivePath);
    const qint64 unpackedBytes = unpackedArchiveSize(url);

    auto *downloader = new FileDownloader(url, partialPath, FileDownloader::Resumable, this);
    qint64 bytesTotal = -1;
    qint64 roomNeeded = 0;
    bool lacksRoom = false;
    // A body of untold size may take no more than this, and is stopped when it would fill the disk.
    qint64 untoldSizeBound = -1;
    bool wouldFillDisk = false;
    const auto stopBeforeTheDiskFills = [&, downloader](qint64 bytesTaken) {
        wouldFillDisk = true;
        writeLog(QStringLiteral("FileDownloader !! The server does not tell the size of ") + baseGameArchiveName
                 + QStringLiteral(" and it would fill the disk of %1: stopped after %2 bytes, %3 bytes free.")
                       .arg(folder)
                       .arg(bytesTaken)
                       .arg(QStorageInfo(folder).bytesAvailable()));
        downloader->cancel(QStringLiteral("not enough space on the disk"));
    };
    QTimer untoldSizeWatch;
    connect(&untoldSizeWatch, &QTimer::timeout, this, [&, downloader] {
        const qint64 bytesTaken = QFileInfo(partialPath).size() - downloader->bytesKept();
        if (!wouldFillDisk && bytesTaken > untoldSizeBound)
            stopBeforeTheDiskFills(bytesTaken);
    });
    connect(downloader, &FileDownloader::responseStarted, this, [&, downloader](qint64 total) {
        bytesTotal = total;
        logResumption(*downloader, total);
        if (total < 0) {
            untoldSizeBound = QStorageInfo(folder).bytesAvailable() - untoldSizeHeadroom - qMax<qint64>(0, unpackedBytes);
            if (untoldSizeBound <= 0)
                stopBeforeTheDiskFills(0);
            else
                untoldSizeWatch.start(untoldSizeWatchMs);
            return;
        }
        roomNeeded = qMax<qint64>(0, total - downloader->bytesKept()) + qMax<qint64>(0, unpackedBytes);
        lacksRoom = !hasRoomForBaseGame(folder, roomNeeded, unpackedBytes);
        if (lacksRoom)
            downloader->cancel(QStringLiteral("not enough space on the disk"));
    });
    TimeLeftEstimate estimate;
    QElapsedTimer clock;
    clock.start();
    connect(downloader, &FileDownloader::downloadProgress, this,
            [&, downloader](qint64 bytesReceived, qint64 total, double speedMBps) {
                const qint64 bytesTaken = bytesReceived - downloader->bytesKept();
                if (untoldSizeBound >= 0 && !wouldFillDisk && bytesTaken > untoldSizeBound) {
                    stopBeforeTheDiskFills(bytesTaken);
                    return;
                }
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
    untoldSizeWatch.stop();
    // The handlers hold on to this function's variables.
    disconnect(downloader, nullptr, this, nullptr);
    // A partial file that could not even be created leaves the archive missing, which the
    // unpacking reports.
    if (!failed && QFile::exists(partialPath) && !moveIntoPlace(partialPath, archivePath, errorString))
        failed = true;
    // The archive is known whole only now: a record says so, should its unpacking fail.
    if (!failed && QFile::exists(archivePath))
        saveKeptArchiveRecord(archivePath, url);
    // Without a version to ask for the rest of, or a size to tell the rest by, what arrived is of
    // no use to the next attempt.
    const bool resumable = failed && downloader->canResume() && bytesTotal > 0;
    if (failed && !resumable) {
        QFile::remove(partialPath);
        QFile::remove(resumeRecordPath(partialPath));
    }
    if (lacksRoom) {
        showMessage(tr("base_game_needs_space")
                        .arg(QDir::toNativeSeparators(folder), sizeText(roomNeeded, true),
                             sizeText(QStorageInfo(folder).bytesAvailable(), false)));
        emit reInstallFailed();
    } else if (failed) {
        if (resumable)
            writeLog(QStringLiteral("FileDownloader ## %1 bytes of the base game archive are kept for the next attempt.")
                         .arg(QFileInfo(partialPath).size()));
        reportArchiveDownloadError(archivePath, errorString, bytesTotal - QFileInfo(partialPath).size(),
                                   wouldFillDisk || downloader->failure() == FileDownloader::Failure::Room, resumable);
    }
    downloader->deleteLater();
}

void LocalData::reportArchiveDownloadError(const QString &archivePath, const QString &errorString, qint64 bytesNeeded,
                                           bool forRoom, bool resumable)
{
    const QString folder = QDir::cleanPath(QFileInfo(archivePath).path());
    const qint64 shortfall = diskSpaceShortfall(folder, bytesNeeded);
    QString message = tr("download_error_reason");
    if (shortfall > 0) {
        writeLog(QStringLiteral("FileDownloader !! not enough space on the disk for ") + baseGameArchiveName
                 + QStringLiteral(": %1 bytes more needed").arg(shortfall));
    }
    if (shortfall > 0 || forRoom) {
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
    const SafeUnzipResult result = watcher->result();
    // A sound archive that met a full disk or an unwritable file is worth keeping: the next
    // attempt unpacks it instead of downloading it again.
    const bool keep = !result.ok && result.failure != SafeUnzipResult::Failure::Archive
                      && QFile::exists(keptArchiveRecordPath(archivePath));
    if (!keep)
        removeKeptArchive(archivePath);
    if (result.ok && result.filesWritten > 0) {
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
        if (keep) {
            writeLog(QStringLiteral("FileDownloader ## ") + baseGameArchiveName
                     + QStringLiteral(" is kept for the next attempt, which unpacks it without downloading it again."));
            message += QStringLiteral("\n\n") + tr("base_game_archive_kept");
        }
        showMessage(message);
        emit reInstallFailed();
    }
    watcher->deleteLater();
}
