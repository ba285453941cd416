#include "localdata.h"

#include "desktop.h"
#include "eventlog.h"
#include "filedownloader.h"
#include "launchersettings.h"
#include "safeunzip.h"

#include <QFile>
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

    auto *downloader = new FileDownloader(QUrl(archiveUrl, QUrl::TolerantMode), archivePath, this);
    connect(downloader, &FileDownloader::downloadProgress, this,
            [this](qint64 bytesReceived, qint64 bytesTotal, double speedMBps) {
                emit downloading(tr("downloading_base_game")
                                 + formatDownloadProgress(bytesReceived, bytesTotal, speedMBps));
                emit progressChanged(downloadPercent(bytesReceived, bytesTotal), 100);
            });
    connect(downloader, &FileDownloader::downloadError, this, [this](const QString &errorString) {
        showMessage(tr("download_error_reason") + errorString);
        emit reInstallFailed();
    });
    // The downloader reports every end from the event loop, even an archive file it could
    // not create, so this wait always hears it.
    downloader->waitUntilDownloaded();
    downloader->deleteLater();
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
        showMessage(tr("reinstall_unpack_error"));
        emit reInstallFailed();
    }
    watcher->deleteLater();
}
