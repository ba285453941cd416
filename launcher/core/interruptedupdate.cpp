#include "interruptedupdate.h"

#include "eventlog.h"
#include "launcherfolders.h"
#include "launcherreplacement.h"
#include "localdata.h"
#include "updatefolder.h"

#include <QCoreApplication>
#include <QLockFile>

void finishInterruptedUpdate(LocalData *localData)
{
    const QString folder = launcherFolders().programFolder;
    if (!isPresent(UpdateFolder::journalPath(folder)))
        return;
    QLockFile updateLock(UpdateFolder::lockPath(folder));
    // The lock of a killed updater is free again at once; a running one is never taken over.
    updateLock.setStaleLockTime(0);
    if (!updateLock.tryLock(0)) {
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
