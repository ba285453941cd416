#include "interruptedupdate.h"

#include "eventlog.h"
#include "launcherfolders.h"
#include "launcherreplacement.h"
#include "localdata.h"
#include "updatefolder.h"
#include "updateoutcomerecord.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QTimer>

namespace {

// The updater that started this launcher ends within moments; a minute leaves a slow disk room.
constexpr int backupRetryMs = 1000;
constexpr int backupAttempts = 60;

// The lock of a killed updater is free again at once; a running one is never taken over.
bool takeUpdateLock(QLockFile &updateLock)
{
    updateLock.setStaleLockTime(0);
    return updateLock.tryLock(0);
}

// True once there is nothing left to do: the backup is gone, or it belongs to a replacement
// whose journal is still there. False while an updater holds the lock or files stay in use.
bool backupSettled(const QString &folder)
{
    const QString backup = UpdateFolder::backupPath(folder);
    if (!isPresent(backup) || isPresent(UpdateFolder::journalPath(folder)))
        return true;
    QLockFile updateLock(UpdateFolder::lockPath(folder));
    if (!takeUpdateLock(updateLock))
        return false;
    // Looked at again under the lock: an updater that took it meanwhile may have begun a replacement.
    if (isPresent(UpdateFolder::journalPath(folder)))
        return true;
    removeTree(backup);
    return !isPresent(backup);
}

} // namespace

void finishInterruptedUpdate(LocalData *localData)
{
    const QString folder = launcherFolders().programFolder;
    if (!isPresent(UpdateFolder::journalPath(folder)))
        return;
    QLockFile updateLock(UpdateFolder::lockPath(folder));
    if (!takeUpdateLock(updateLock)) {
        writeLog(QStringLiteral("Init ## A launcher update is under way, its files are left to the updater"));
        return;
    }
    const RecoveryOutcome outcome = LauncherReplacement(folder).recover();
    switch (outcome.kind) {
    case RecoveryOutcome::Nothing:
        break;
    case RecoveryOutcome::Completed:
        writeLog(QStringLiteral("Init ## Interrupted launcher update completed"));
        break;
    case RecoveryOutcome::Undone:
        writeLog(QStringLiteral("Init ## Interrupted launcher update undone, the previous launcher is kept"));
        break;
    case RecoveryOutcome::Failed:
        writeLog(QStringLiteral("Init !! Interrupted launcher update could not be put right: ") + outcome.detail);
        localData->showMessage(QCoreApplication::translate("QObject", "update_interrupted"));
        break;
    }
}

void reportLastUpdateOutcome()
{
    const QString folder = launcherFolders().programFolder;
    if (!isPresent(UpdateOutcomeRecord::path(folder)))
        return;
    UpdateOutcomeRecord record;
    if (!UpdateOutcomeRecord::read(folder, &record)) {
        UpdateOutcomeRecord::remove(folder);
        return;
    }
    if (!record.reported) {
        QString line = QStringLiteral("Init ## Last launcher update: ") + record.version + QLatin1Char(' ')
                       + record.resultName();
        if (record.result != UpdateOutcomeRecord::Installed)
            line += QStringLiteral(": ") + record.reason;
        writeLog(line);
    }
    // Only a refusal is wanted later, by the update check.
    if (record.result != UpdateOutcomeRecord::Refused) {
        UpdateOutcomeRecord::remove(folder);
        return;
    }
    if (record.reported)
        return;
    record.reported = true;
    QString error;
    if (!record.write(folder, &error))
        writeLog(QStringLiteral("Init !! The last launcher update's outcome could not be marked as reported: ")
                 + error);
}

void removeFinishedUpdateBackup()
{
    const QString folder = launcherFolders().programFolder;
    if (backupSettled(folder))
        return;
    auto *retry = new QTimer(QCoreApplication::instance());
    retry->setInterval(backupRetryMs);
    QObject::connect(retry, &QTimer::timeout, retry, [retry, folder, attemptsLeft = backupAttempts]() mutable {
        const bool settled = backupSettled(folder);
        if (!settled && --attemptsLeft > 0)
            return;
        if (!settled)
            writeLog(QStringLiteral("Init !! The backup of the last launcher update is still in use, it stays until a "
                                    "later start: ")
                     + UpdateFolder::backupPath(folder));
        retry->stop();
        retry->deleteLater();
    });
    retry->start();
}
