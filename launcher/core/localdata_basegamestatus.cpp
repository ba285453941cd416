/*
 * Builds the texts for the base game download: the progress line with its time left, sizes for the
 * message about missing space, and the log line that tells whether the transfer resumed.
 */
#include "localdata.h"

#include "eventlog.h"
#include "filedownloader.h"

#include <cmath>

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
constexpr qint64 gibibyte = 1024 * mebibyte;

} // namespace

QString LocalData::baseGameDownloadStatus(qint64 bytesReceived, qint64 bytesTotal, double speedMBps, qint64 secondsLeft)
{
    QString status = tr("downloading_base_game") + formatDownloadProgress(bytesReceived, bytesTotal, speedMBps);
    // Nothing is left to wait for at 100%.
    if (secondsLeft > 0)
        status += QStringLiteral(" | ") + timeLeftText(secondsLeft);
    return status;
}

QString LocalData::timeLeftText(qint64 seconds)
{
    if (seconds < 60)
        return tr("time_left_seconds").arg(seconds);
    // Rounded up, so the wait is not understated: 61 seconds show as 2 minutes, and 3541 seconds
    // make 60 minutes, shown as 1 hour 0 minutes.
    const qint64 minutes = (seconds + 59) / 60;
    if (minutes < 60)
        return tr("time_left_minutes").arg(minutes);
    return tr("time_left_hours").arg(minutes / 60).arg(minutes % 60);
}

QString LocalData::sizeText(qint64 bytes, bool roundUp)
{
    // One decimal, so that room asked for never shows smaller, nor room free larger, than it is.
    const auto tenths = [bytes, roundUp](qint64 unit) {
        // Counts in tenths of the unit before rounding: 1.25 units are 12.5 tenths, which give 1.3
        // rounded up and 1.2 rounded down.
        const double value = bytes * 10.0 / unit;
        return QString::number((roundUp ? std::ceil(value) : std::floor(value)) / 10.0, 'f', 1);
    };
    // The unit is chosen before rounding, so one byte short of a gibibyte, rounded up, reads
    // 1024.0 in the smaller unit.
    return bytes >= gibibyte ? tr("size_gigabytes").arg(tenths(gibibyte)) : tr("size_megabytes").arg(tenths(mebibyte));
}

void LocalData::logResumption(const FileDownloader &downloader, qint64 bytesTotal)
{
    if (downloader.bytesKept() > 0)
        writeLog(QStringLiteral("FileDownloader ## Base game archive download resumed at %1 of %2 bytes.")
                     .arg(downloader.bytesKept())
                     .arg(bytesTotal));
    else if (downloader.resumeAsked())
        writeLog(QStringLiteral("FileDownloader ## The server sent the whole base game archive again: the download starts from the beginning."));
}
