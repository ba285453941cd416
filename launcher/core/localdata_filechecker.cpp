#include "localdata.h"

#include "eventlog.h"
#include "filecheckrun.h"
#include "filedownloader.h"
#include "fileutil.h"
#include "folderboundary.h"
#include "launchersettings.h"
#include "manifestrecord.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

QString gameFolder()
{
    return directoryOf(getSettingsLauncher(QStringLiteral("path_to_game")));
}

// Fields read ahead per record at most, so a long run of odd fields never holds up the window.
constexpr int lookAheadFieldBudget = 64;

QUrl gameFileUrl(const QString &downloadBaseUrl, const QString &downloadPath)
{
    return QUrl(downloadBaseUrl + downloadPath, QUrl::TolerantMode);
}

} // namespace

// The network layer has logged the address and what went wrong.
bool LocalData::fetchManifest(const QString &manifestUrl, QByteArray &manifest)
{
    FileDownloader downloader{QUrl(manifestUrl), TransferLimits::manifest};
    bool failed = false;
    connect(&downloader, &FileDownloader::downloadError, this, [&failed] { failed = true; });
    downloader.waitUntilDownloaded();
    if (failed) {
        writeLog(QStringLiteral("FileChecker !! The manifest could not be fetched, no file was checked"));
        return false;
    }
    manifest = downloader.downloadedData();
    return true;
}

bool LocalData::failCheck(FileCheckFault fault)
{
    fileCheckFault = fault;
    return false;
}

bool LocalData::FileChecker(const QString &manifestUrl, const QString &downloadBaseUrl, QString &attributesChecksum)
{
    fileCheckFault = FileCheckFault::None;
    QByteArray manifest;
    if (!fetchManifest(manifestUrl, manifest))
        return failCheck(FileCheckFault::Server);
    int cursor = 0;
    QByteArray key;
    QString fileCount;
    if (!readManifestHeader(manifest, cursor, fileCount, key)) {
        writeLog(QStringLiteral("FileChecker !! The manifest was refused: its header is not that of this game's file "
                                "list (magic, signature or version), no file was checked"));
        return failCheck(FileCheckFault::Server);
    }
    FileCheckRun run(gameFolder());
    run.downloadBaseUrl = downloadBaseUrl;
    run.fileCount = fileCount;
    connect(&run.downloads, &DownloadAhead::repairProgress, this,
            [this](int thousandths) { emit progressChanged(thousandths, 1000); });

    // A second reader walks ahead of the records being handled and queues their files for
    // hashing and, where the hash shows it is needed, for fetching; the handling itself
    // stays strictly in record order.
    int recordStart = cursor;
    int aheadCursor = cursor;
    bool aheadEnd = false;
    int aheadNumber = 0;
    ManifestRecord aheadRecord;
    const auto lookAhead = [&] {
        // Records with very many fields can leave it behind; it then starts over at the
        // record being handled instead of hashing files that are already past.
        if (aheadCursor < recordStart) {
            aheadCursor = recordStart;
            aheadNumber = run.recordNumber - 1;
            aheadRecord = ManifestRecord();
        }
        for (int fields = 0; fields < lookAheadFieldBudget && !aheadEnd && run.hashes.wantsMore(); ++fields) {
            const QString field = readManifestField(manifest, key, aheadCursor, aheadEnd);
            if (aheadEnd || !aheadRecord.add(field))
                continue;
            ++aheadNumber;
            const QString relativePath = aheadRecord.directory + aheadRecord.fileName;
            if (!aheadRecord.mustBeAbsent() && staysInsideFolder(gameFolder(), relativePath)) {
                const QFuture<QString> md5 = run.hashes.schedule(aheadNumber, gameFolder() + relativePath);
                run.downloads.consider(aheadNumber, aheadRecord, gameFileUrl(downloadBaseUrl, aheadRecord.downloadPath),
                                       md5);
            }
            aheadRecord = ManifestRecord();
        }
        run.downloads.setRecordsLeft(aheadEnd ? 0 : qMax(0, run.fileCount.toInt() - aheadNumber));
    };

    bool end = false;
    ManifestRecord record;
    while (true) {
        QCoreApplication::processEvents();
        const QString field = readManifestField(manifest, key, cursor, end);
        if (end) {
            // A manifest cut short in transfer or upload reads as a shorter one: the count
            // in its header tells them apart.
            const int recordsRead = run.recordNumber - 1;
            if (run.fileCount.toInt() > 0 && recordsRead < run.fileCount.toInt()) {
                writeLog(QStringLiteral("FileChecker !! The manifest ends after %1 of its %2 records: it arrived "
                                        "incomplete, the check is not complete")
                             .arg(recordsRead)
                             .arg(run.fileCount));
                showMessage(tr("manifest_cut_short").arg(recordsRead).arg(run.fileCount));
                return failCheck(FileCheckFault::ManifestCut);
            }
            writeLog(QStringLiteral("FileChecker | end"));
            return true;
        }
        if (!record.add(field))
            continue;
        lookAhead();
        if (!checkRecord(record, run, attributesChecksum))
            return failCheck(fileCheckFault == FileCheckFault::None ? FileCheckFault::Server : fileCheckFault);
        record = ManifestRecord();
        recordStart = cursor;
        ++run.recordNumber;
    }
}

FetchedFile LocalData::downloadGameFile(FileCheckRun &run, const QString &downloadPath, const QString &localPath)
{
    const QString recordNumber = run.recordText();
    const QString fileCount = run.fileCount;
    connect(&run.downloads, &DownloadAhead::currentProgress, this,
            [this, recordNumber, fileCount](qint64 bytesReceived, qint64 bytesTotal, double speedMBps) {
                emit downloading(tr("Updating...") + QLatin1Char(' ') + recordNumber + QLatin1Char('/') + fileCount
                                 + QStringLiteral(" | ") + formatDownloadProgress(bytesReceived, bytesTotal, speedMBps));
            });
    // The body lands under a partial name and takes the file's name only when complete, so a
    // transfer cut short by a closed launcher never leaves a file that looks present.
    const FetchedFile fetched
        = run.downloads.fetchInto(run.recordNumber, gameFileUrl(run.downloadBaseUrl, downloadPath), localPath);
    disconnect(&run.downloads, &DownloadAhead::currentProgress, this, nullptr);
    return fetched;
}
