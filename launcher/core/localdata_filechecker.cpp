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

} // namespace

QByteArray LocalData::fetchManifest(const QString &manifestUrl)
{
    FileDownloader downloader{QUrl(manifestUrl), TransferLimits::manifest};
    downloader.waitUntilDownloaded();
    return downloader.downloadedData();
}

bool LocalData::FileChecker(const QString &manifestUrl, const QString &downloadBaseUrl, QString &attributesChecksum)
{
    const QByteArray manifest = fetchManifest(manifestUrl);
    int cursor = 0;
    QByteArray key;
    FileCheckRun run;
    run.downloadBaseUrl = downloadBaseUrl;
    if (!readManifestHeader(manifest, cursor, run.fileCount, key))
        return false;

    // A second reader walks ahead of the records being handled and queues their files
    // for hashing; the handling itself stays strictly in record order.
    int aheadCursor = cursor;
    bool aheadEnd = false;
    int aheadNumber = 0;
    ManifestRecord aheadRecord;
    const auto lookAhead = [&] {
        // Records with very many fields can leave it behind; it then starts over after the
        // record being handled instead of hashing files that are already past.
        if (aheadCursor < cursor) {
            aheadCursor = cursor;
            aheadNumber = run.recordNumber;
            aheadRecord = ManifestRecord();
        }
        for (int fields = 0; fields < lookAheadFieldBudget && !aheadEnd && run.hashes.wantsMore(); ++fields) {
            const QString field = readManifestField(manifest, key, aheadCursor, aheadEnd);
            if (aheadEnd || !aheadRecord.add(field))
                continue;
            ++aheadNumber;
            const QString relativePath = aheadRecord.directory + aheadRecord.fileName;
            if (!aheadRecord.mustBeAbsent() && staysInsideFolder(gameFolder(), relativePath))
                run.hashes.schedule(aheadNumber, gameFolder() + relativePath);
            aheadRecord = ManifestRecord();
        }
    };

    bool end = false;
    ManifestRecord record;
    while (true) {
        QCoreApplication::processEvents();
        const QString field = readManifestField(manifest, key, cursor, end);
        if (end) {
            writeLog(QStringLiteral("FileChecker | end"));
            return true;
        }
        if (!record.add(field))
            continue;
        lookAhead();
        if (!checkRecord(record, run, attributesChecksum))
            return false;
        record = ManifestRecord();
        ++run.recordNumber;
    }
}

qint64 LocalData::downloadGameFile(const QString &downloadBaseUrl, const QString &downloadPath,
                                   const QString &localPath, const QString &fileCount, const QString &recordNumber)
{
    // The body lands beside the file and takes its name only when complete, so a transfer
    // cut short by a closed launcher never leaves a file that looks present.
    QFile partial;
    if (!openPartialFile(partial, localPath))
        return 0;
    partial.close();
    qint64 bytesNeeded = 0;
    const QUrl url(downloadBaseUrl + downloadPath, QUrl::TolerantMode);
    auto *downloader = new FileDownloader(url, partial.fileName(), this);
    connect(downloader, &FileDownloader::downloadProgress, this,
            [this, fileCount, recordNumber, &bytesNeeded](qint64 bytesReceived, qint64 bytesTotal, double speedMBps) {
                bytesNeeded = qMax(bytesNeeded, qMax(bytesReceived, bytesTotal));
                emit downloading(tr("Updating...") + QLatin1Char(' ') + recordNumber + QLatin1Char('/') + fileCount
                                 + QStringLiteral(" | ") + formatDownloadProgress(bytesReceived, bytesTotal, speedMBps));
                emit progressChanged(downloadPercent(bytesReceived, bytesTotal), 100);
            });
    downloader->waitUntilDownloaded();
    // The handlers hold on to this function's variables.
    disconnect(downloader, nullptr, this, nullptr);
    downloader->deleteLater();
    QString error;
    if (partial.exists() && !moveIntoPlace(partial.fileName(), localPath, error))
        partial.remove();
    return bytesNeeded;
}
