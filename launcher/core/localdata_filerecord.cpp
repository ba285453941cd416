/*
 * Brings one file of the game folder into line with its manifest record: a file that must be
 * absent is deleted, one that differs is removed and downloaded again, and a matching one is left
 * alone. checkRecord decides and the other methods carry it out, sharing the hashes and downloads
 * of the FileCheckRun. Each returns early on failure, and a false from checkRecord ends the whole
 * check. The reason travels separately in fileCheckFault, set through failCheck, so that the
 * caller can tell a full disk or a folder problem from a server one.
 */
#include "localdata.h"

#include "eventlog.h"
#include "filecheckrun.h"
#include "filehashjob.h"
#include "fileutil.h"
#include "folderboundary.h"
#include "launchersettings.h"
#include "manifestrecord.h"

#include <QDir>
#include <QFile>

namespace {

const QString feAttribName = QStringLiteral("FE_ATTRIB.bin");
const QString updating = QStringLiteral("FileChecker::updating | ");

QString okLine(const QString &localPath, const QString &md5)
{
    return QStringLiteral("FileChecker | '") + localPath + QStringLiteral("' (") + md5 + QStringLiteral(") ok");
}

} // namespace

bool LocalData::checkRecord(const ManifestRecord &record, FileCheckRun &run, QString &attributesChecksum)
{
    emit downloading(tr("checking_files_the_game") + QStringLiteral(": ") + run.recordText() + QLatin1Char('/')
                     + run.fileCount);
    // Once files are being fetched, the bar counts the bytes of the repair instead.
    if (!run.downloads.isRepairing())
        emit progressChanged(run.recordNumber, run.fileCount.toInt());
    const QString gameFolder = directoryOf(getSettingsLauncher(QStringLiteral("path_to_game")));
    const QString relativePath = record.directory + record.fileName;
    const QString localPath = gameFolder + relativePath;

    // The manifest comes from the network and its paths are deleted or overwritten:
    // anything that could reach outside the game folder is refused, and the check fails
    // so the game never starts on a folder that was not verified.
    if (!staysInsideFolder(gameFolder, relativePath)) {
        writeLog(updating + QStringLiteral("запись '") + relativePath + QStringLiteral("' ведёт за пределы папки игры '")
                 + gameFolder + QStringLiteral("', файлы не тронуты. FAILED"));
        // No fault is set here, and FileChecker turns a false without one into a server fault.
        return false;
    }

    if (record.mustBeAbsent()) {
        if (isExistingFile(localPath) && !removeGameFile(localPath, QStringLiteral("удаление файла"), run))
            return false;
        // Looked at again after the removal; a file that was missing from the start also counts as
        // in order.
        if (!isExistingFile(localPath))
            writeLog(okLine(localPath, QString()));
        return true;
    }

    // Handed to the caller from the manifest, not from the disk, and before the file is compared,
    // so it is set even when the file is already up to date.
    if (record.fileName == QLatin1String("attributes.bin"))
        attributesChecksum = record.checksum;
    // The record number is the one under which the look-ahead in FileChecker scheduled this file's
    // hash, so both must count records alike.
    const QString md5 = run.hashes.md5(run.recordNumber, localPath);
    if (!needsReplacing(record, localPath, md5)) {
        writeLog(okLine(localPath, md5));
        return true;
    }
    return replaceGameFile(record, localPath, md5, run);
}

bool LocalData::needsReplacing(const ManifestRecord &record, const QString &localPath, const QString &md5)
{
    // Asked first because needsFeAttribUpdate may put a question to the player, which is pointless
    // when the file has to be fetched anyway.
    if (record.needsFreshCopy(md5))
        return true;
    if (record.fileName == feAttribName)
        return needsFeAttribUpdate(localPath, record.checksum);
    return false;
}

bool LocalData::removeGameFile(const QString &localPath, const QString &announcement, FileCheckRun &run)
{
    writeLog(updating + announcement + QStringLiteral(" '") + localPath + QLatin1Char('\''));
    // Announced before the file is touched, since the look-ahead may already have scheduled a hash
    // of this path.
    run.hashes.changing(localPath);
    // Windows refuses to delete a read-only file, so write permission is added to whatever the
    // file has.
    QFile::setPermissions(localPath, QFile::permissions(localPath) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    if (!removeFileInBackground(localPath)) {
        writeLog(updating + QStringLiteral("файл '") + localPath + QStringLiteral("' не удается удалить. FAILED"));
        return failCheck(FileCheckFault::Folder);
    }
    writeLog(updating + QStringLiteral("файл '") + localPath + QStringLiteral("' удален"));
    return true;
}

bool LocalData::replaceGameFile(const ManifestRecord &record, const QString &localPath, const QString &md5,
                                FileCheckRun &run)
{
    const QString localDirectory = directoryOf(localPath);
    if (!QDir(localDirectory).exists()) {
        // A folder that could not be created is noticed after the download, where its absence ends
        // the check with a folder fault.
        QDir().mkpath(localDirectory);
        writeLog(updating + QStringLiteral("создание директории '") + localDirectory + QLatin1Char('\''));
    }

    const bool isFeAttrib = record.fileName == feAttribName;
    if (isFeAttrib) {
        writeLog(QStringLiteral("default: '") + fileMd5InBackground(localPath + QStringLiteral(".default"))
                 + QLatin1Char('\''));
        writeLog(QStringLiteral("current_md5: '") + md5 + QLatin1Char('\''));
        writeLog(QStringLiteral("checksum: '") + record.checksum + QLatin1Char('\''));
        writeLog(updating + QStringLiteral("скачивание файла '") + localPath
                 + QStringLiteral("' | old standart file -> file for mods"));
    } else {
        writeLog(updating + QStringLiteral("скачивание файла '") + localPath + QStringLiteral("' | '") + md5
                 + QStringLiteral("' != '") + record.checksum + QLatin1Char('\''));
    }

    // The old copy goes before the new one is fetched. The failure handling below relies on this:
    // a file missing afterwards means that the transfer brought nothing, as no old copy can be
    // mistaken for it.
    if (isExistingFile(localPath) && !removeGameFile(localPath, QStringLiteral("удаление старого файла"), run))
        return false;

    // Needed here too, because without an old file removeGameFile was not called and nothing has
    // announced the change.
    run.hashes.changing(localPath);
    const FetchedFile fetched = downloadGameFile(run, record.downloadPath, localPath);
    writeLog(updating + QLatin1Char('\'') + localPath + QStringLiteral("' скачался"));
    // The line above is said of every transfer that ended; the next one tells how it failed.
    if (fetched.failure == FileDownloader::Failure::Server)
        writeLog(QStringLiteral("FileChecker !! '") + localPath
                 + QStringLiteral("' was not received: the file host answered with an error or not at all"));
    else if (fetched.failure == FileDownloader::Failure::Folder)
        writeLog(QStringLiteral("FileChecker !! '") + localPath
                 + QStringLiteral("' was not received: it could not be written in the game folder"));

    if (!QDir(localDirectory).exists()) {
        writeLog(updating + QStringLiteral("папки '") + localDirectory + QStringLiteral("' не существует. FAILED"));
        return failCheck(FileCheckFault::Folder);
    }
    // The checksum comes with the fetched file, so it is not read from the disk again here.
    const QString newMd5 = fetched.md5;
    writeLog(updating + QStringLiteral("файл '") + localPath + QStringLiteral("' создан (") + newMd5 + QLatin1Char(')'));
    if (!isExistingFile(localPath) || newMd5 != record.checksum) {
        writeLog(updating + QStringLiteral("но файл '") + localPath + QStringLiteral("' так и не обновился | '") + newMd5
                 + QStringLiteral("' != '") + record.checksum + QLatin1Char('\''));
        if (!isExistingFile(localPath)) {
            // The causes are tried from the most certain down: a measured shortfall, then a
            // transfer that itself reported no room, then the folder. Whatever remains counts as a
            // server fault. The first two each show their own message, so returning at once keeps
            // the player from seeing it twice.
            if (reportFullDisk(localDirectory, fetched.bytesNeeded))
                return failCheck(FileCheckFault::Room);
            // A quota, or room taken back by others since, leaves no shortfall to measure.
            if (fetched.failure == FileDownloader::Failure::Room) {
                writeLog(QStringLiteral("FileChecker !! '") + localPath
                         + QStringLiteral("' was not received: the disk ran out of room"));
                showMessage(tr("not_enough_disk_space").arg(QDir::toNativeSeparators(QDir::cleanPath(localDirectory))));
                return failCheck(FileCheckFault::Room);
            }
            return failCheck(fetched.failure == FileDownloader::Failure::Folder ? FileCheckFault::Folder
                                                                                : FileCheckFault::Server);
        }
        writeLog(QStringLiteral("FileChecker !! '") + localPath
                 + QStringLiteral("' arrived whole, but the file host's copy does not match the server's list"));
        return failCheck(FileCheckFault::Server);
    }

    if (isFeAttrib) {
        // Reached only once the new file's checksum matches the manifest. The .default copy
        // therefore holds a proven server version, which needsFeAttribUpdate later compares with
        // the player's file to tell whether it was changed. After a failed download the earlier
        // copy stays as it was.
        run.hashes.changing(localPath + QStringLiteral(".default"));
        refreshFeAttribDefault(localPath);
    }
    writeLog(okLine(localPath, newMd5));
    return true;
}

bool LocalData::reportFullDisk(const QString &folder, qint64 bytesNeeded)
{
    // With a file of 500 bytes and 300 free, about 200 are missing and the message is shown. At
    // zero or below nothing is reported, and the caller goes on to look for another cause.
    const qint64 shortfall = diskSpaceShortfall(folder, bytesNeeded);
    if (shortfall <= 0)
        return false;
    writeLog(updating + QStringLiteral("на диске не хватает места для '") + folder + QStringLiteral("': нужно ещё ")
             + QString::number(shortfall) + QStringLiteral(" байт. FAILED"));
    showMessage(tr("not_enough_disk_space").arg(QDir::toNativeSeparators(QDir::cleanPath(folder))));
    return true;
}
