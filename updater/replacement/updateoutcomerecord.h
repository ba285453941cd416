#pragma once

#include <QString>

// What the last run of the updater did with a published update, kept in the launcher folder
// ("launcherUpdate.outcome") for the launcher: it logs the outcome once at its next start, and
// does not offer again an update whose statement was refused.
struct UpdateOutcomeRecord {
    enum Result {
        Installed,
        // The published update itself is at fault; the same statement is never tried again.
        Refused,
        // It may pass: the download, the disk, a file in use.
        Failed,
    };

    QString version;
    // SHA-256 of the statement's bytes, as 64 lowercase hex digits.
    QString statement;
    Result result = Failed;
    // An English sentence for the log.
    QString reason;
    bool reported = false;

    static QString path(const QString &launcherFolder);
    // False when there is none, or it is no record of this kind.
    static bool read(const QString &launcherFolder, UpdateOutcomeRecord *record);
    // Written completely or not at all.
    bool write(const QString &launcherFolder, QString *error) const;
    static void remove(const QString &launcherFolder);
    // "installed", "refused" or "failed".
    QString resultName() const;
};
