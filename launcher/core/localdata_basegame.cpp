#include "localdata.h"

#include "desktop.h"
#include "eventlog.h"
#include "filedownloader.h"
#include "fileutil.h"
#include "launchersettings.h"
#include "safeunzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>

bool LocalData::installBaseGame(const QString &archiveUrl)
{
    installError = None;
    if (!askYesNo(tr("reinstall_base_game")))
        return false;

    QString folder = window->chooseFolder(tr("set_game_path_new"), QString());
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
    // A failed download has removed the archive, so the unpacking reports its own failure too.
    unpackBaseGameArchive(folder, archivePath);
    return true;
}

void LocalData::downloadBaseGameArchive(const QString &archiveUrl, const QString &archivePath)
{
    writeLog(QStringLiteral("FileDownloader ## Base game archive download started."));
    QFile::remove(archivePath);

    qint64 bytesNeeded = 0;
    auto *downloader = new FileDownloader(QUrl(archiveUrl, QUrl::TolerantMode), archivePath, this);
    connect(downloader, &FileDownloader::downloadProgress, this,
            [this, &bytesNeeded](qint64 bytesReceived, qint64 bytesTotal, double speedMBps) {
                bytesNeeded = qMax(bytesNeeded, qMax(bytesReceived, bytesTotal));
                emit downloading(tr("downloading_base_game")
                                 + formatDownloadProgress(bytesReceived, bytesTotal, speedMBps));
                emit progressChanged(downloadPercent(bytesReceived, bytesTotal), 100);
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
    if (failed)
        reportArchiveDownloadError(archivePath, errorString, bytesNeeded);
    downloader->deleteLater();
}

void LocalData::reportArchiveDownloadError(const QString &archivePath, const QString &errorString, qint64 bytesNeeded)
{
    // The partial archive is gone by now, so the space it took counts as free again.
    const QString folder = QDir::cleanPath(QFileInfo(archivePath).path());
    const qint64 shortfall = diskSpaceShortfall(folder, bytesNeeded);
    if (shortfall > 0) {
        writeLog(QStringLiteral("FileDownloader !! not enough space on the disk for ") + baseGameArchiveName
                 + QStringLiteral(": %1 bytes more needed").arg(shortfall));
        showMessage(tr("download_error_reason") + tr("not_enough_disk_space").arg(QDir::toNativeSeparators(folder)));
    } else {
        showMessage(tr("download_error_reason") + errorString);
    }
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
