#pragma once

#include "foldersnapshot.h"
#include "testfolder.h"
#include "zipwriter.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include "updatesigning.h"

// The update folder on the reference server, and where this platform's update lies in it.
extern const QString updateRoute;
extern const QString archiveRoute;
extern const QString statementRoute;

QByteArray readFile(const QString &path);

// A launcher folder with an old launcher (the start recorder) and a reference server data
// folder that publishes updates, for tests that run the real Updater.
struct UpdateScene {
    TestFolder root;
    const QString launcher = root.filePath("launcher");
    const QString serverData = root.filePath("server");
    const QByteArray oldLauncher;
    // Still the recorder, so it runs, but with other bytes: the record tells which one started.
    const QByteArray newLauncher;

    UpdateScene();

    QString archive() const;
    QString statement() const;
    QString staging() const;
    // A new launcher, a changed and a new file in sub-folders, a bigger file.
    QVector<ZipEntry> goodUpdate() const;
    // Writes the archive and has signupdate sign it with the demo key, as an operator does.
    bool publish(const QVector<ZipEntry> &entries,
                 const UpdateSigning::Statement &statement = UpdateSigning::Statement()) const;
    // The record the updater leaves for the launcher, "" when there is none.
    QString outcomeResult() const;
    QByteArray updaterLog() const;

    // The lines launcher-started.txt got: "<md5 of the started program> <its working directory>".
    QStringList launcherStarts() const;
    bool waitForLauncherStart() const;
    QString startedBy(const QByteArray &program) const;
    // Everything the updater may have touched, without the start record and the updater itself.
    FolderSnapshot launcherFiles() const;

    // Puts the Updater into the launcher folder and starts it there as the launcher would, with
    // the update folder address for tests.
    void startUpdater(QProcess &updater, const QString &url) const;
    QByteArray updaterOutput() const;
    bool waitForOutput(const QByteArray &text, int timeoutMs = 30000) const;
};

// The peak resident memory of a running process so far (VmHWM), in KiB; 0 once it has ended.
qint64 residentPeakKb(const QProcess &process);
// Waits for the process to end, watching its resident memory; the highest peak seen, in KiB.
qint64 peakUntilEnd(QProcess &process, int timeoutMs);

// A process that ended while the test waited in the event loop has already been reaped.
bool waitForEnd(QProcess &process);
// Kills the updater at once unless it has ended already (a pid of 0 would hit this whole group).
bool killUpdater(QProcess &updater);
// Closes the updater's window as a player would and waits for the updater to end.
bool closeUpdater(QProcess &updater);
