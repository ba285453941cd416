#pragma once

#include "updateoutcome.h"

#include <QString>
#include <QStringList>

#include <functional>

struct ReplacementJournal;

// What recover() found and did.
struct RecoveryOutcome {
    enum Kind {
        Nothing, // no replacement was left unfinished
        Completed, // every file was new already; the update stands
        Undone, // every old file is back, every new one gone
        Failed, // still unfinished: detail says why; the next run tries again
    };
    Kind kind = Nothing;
    QString detail;
};

// Replaces the launcher's files with those of the staging folder, all or nothing, in a way
// that works where a running program can be renamed but not replaced (Windows): every file is
// moved by renaming, never overwritten. The journal is written before the first change; each
// old file is renamed into the backup folder, then its new version is renamed into its place;
// the launcher program moves last. Whatever stops it part-way (a failed move, a kill),
// recover() at the next run of the updater or the launcher leaves the whole old launcher or,
// when the launcher program is new already, the whole new one.
class LauncherReplacement
{
public:
    explicit LauncherReplacement(const QString &launcherFolder);

    // Nothing in the launcher folder changes unless every obstacle check passes. A failed
    // move puts back everything moved before it (ReplaceFailed, or RecoveryFailed when even
    // that fails). On success the journal, the staging folder and the backup are gone, except
    // for files still in use, which a later run removes.
    UpdateOutcome install(const QString &launcherProgram);
    // Completes or undoes what the journal of an unfinished replacement describes.
    RecoveryOutcome recover();
    // The files the last install() put in place, relative and "/"-separated.
    QStringList installedFiles() const { return movedFiles; }

    // Called after every change to the launcher folder, the backup or the journal, so that a
    // test can stop the replacement at each of them as a kill would.
    std::function<void()> afterEachChange;

private:
    UpdateOutcome moveFiles(const ReplacementJournal &journal);
    RecoveryOutcome undo(const ReplacementJournal &journal);
    void changed() const;
    void removeWorkFolders() const;

    const QString folder;
    const QString staging;
    const QString backup;
    const QString journalPath;
    QStringList movedFiles;
};
