#include "launcherreplacement.h"
#include "programnames.h"
#include "replacementstop.h"
#include "testfolder.h"
#include "updatefolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtTest>

namespace {

#ifdef Q_OS_WIN
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString recorderBinary()
{
    return QStringLiteral(STARTRECORDER_BINARY);
}

// A launcher folder, an update staged for it, and a real program of the folder that can be
// kept running while its file is replaced or put back.
struct StagedUpdate {
    TestFolder root;
    const QString launcher = root.filePath("launcher");
    const QString staging = UpdateFolder::stagingPath(launcher);
    const QString backup = UpdateFolder::backupPath(launcher);
    const QString program = updaterProgramName();
    const QByteArray programBytes = readFile(recorderBinary());
    QMap<QString, QByteArray> oldFiles;
    QMap<QString, QByteArray> newFiles;
    QProcess running;

    StagedUpdate()
    {
        oldFiles = {{program, programBytes},
                    {launcherProgramName(), "old launcher"},
                    {"a.txt", "old a"},
                    {"sub/b.txt", "old b"}};
        newFiles = {{program, programBytes + "\n-- the new build --\n"},
                    {launcherProgramName(), "new launcher"},
                    {"a.txt", "new a"},
                    {"sub/b.txt", "new b"},
                    {"sub/c.txt", "new c"}};
        for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
            writeFile(launcher + '/' + it.key(), it.value(), it.key() == program);
        stage();
    }

    void stage() const
    {
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it)
            writeFile(staging + '/' + it.key(), it.value(), it.key() == program);
    }

    ~StagedUpdate() { stopProgram(); }

    bool startProgram()
    {
        QProcessEnvironment environment = programEnvironment();
        // The copy finds the DLLs of the build beside the original.
        if (onWindows)
            environment.insert("PATH", QDir::toNativeSeparators(QFileInfo(recorderBinary()).path()) + ';'
                                           + environment.value("PATH"));
        running.setProcessEnvironment(environment);
        running.setWorkingDirectory(launcher);
        running.start(launcher + '/' + program, {"--stay-ms", "120000"});
        if (!running.waitForStarted(20000))
            return false;
        // Its record shows that it runs its own code, not only that a process exists.
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(launcher + "/launcher-started.txt") && timer.elapsed() < 20000)
            QThread::msleep(20);
        return running.state() == QProcess::Running && QFileInfo::exists(launcher + "/launcher-started.txt");
    }

    void stopProgram()
    {
        if (running.state() != QProcess::NotRunning) {
            running.kill();
            running.waitForFinished(10000);
        }
    }

    QByteArray read(const QString &name) const { return readFile(launcher + '/' + name); }

    UpdateOutcome move() const { return LauncherReplacement(launcher).install(launcherProgramName()); }

    bool allNew() const
    {
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it) {
            if (read(it.key()) != it.value())
                return false;
        }
        return true;
    }

    bool allOld() const
    {
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it) {
            if (read(it.key()) != oldFiles.value(it.key(), "<missing>"))
                return false;
        }
        return true;
    }

    // The files in the backup folder, relative to it.
    QStringList keptInBackup() const
    {
        QStringList files;
        QDirIterator it(backup, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(backup).relativeFilePath(it.next()));
        return files;
    }
};

} // namespace

class TestReplaceFile : public QObject
{
    Q_OBJECT

private slots:
    // Windows refuses to replace a running program, but it lets it be renamed: every old file
    // is renamed into the backup, the new one into its place. A running program's old copy
    // stays in the backup until the first run after it has ended.
    void runningProgramIsReplaced()
    {
        StagedUpdate update;
        QVERIFY(update.startProgram());

        const UpdateOutcome outcome = update.move();
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.detail));
        QVERIFY(update.allNew());
        QCOMPARE(update.running.state(), QProcess::Running);
        if (onWindows) {
            QCOMPARE(update.keptInBackup(), QStringList{update.program});
            QCOMPARE(readFile(update.backup + '/' + update.program), update.programBytes);
        } else {
            QVERIFY(!QFileInfo::exists(update.backup));
        }

        // While it runs its old copy stays; nothing else changes.
        QVERIFY(UpdateFolder::removeLeftovers(update.launcher).succeeded());
        QVERIFY(update.allNew());
        QCOMPARE(update.keptInBackup(), onWindows ? QStringList{update.program} : QStringList());

        update.stopProgram();
        QVERIFY(UpdateFolder::removeLeftovers(update.launcher).succeeded());
        QVERIFY(!QFileInfo::exists(update.backup));
        QVERIFY(update.allNew());
    }

    // Qt, like most programs, opens files without FILE_SHARE_DELETE: Windows then refuses to
    // rename the file, so the update stops and every file moved before it goes back. Linux
    // renames it, and the reader keeps reading the old content.
    void fileHeldOpenIsReplacedOrLeavesAllOld()
    {
        StagedUpdate update;
        QFile held(update.launcher + "/sub/b.txt");
        QVERIFY(held.open(QIODevice::ReadOnly));

        const UpdateOutcome outcome = update.move();
        QCOMPARE(held.readAll(), QByteArray("old b"));
        QVERIFY(update.keptInBackup().isEmpty());
        if (onWindows) {
            QCOMPARE(int(outcome.error), int(UpdateError::ReplaceFailed));
            QVERIFY2(outcome.detail.contains("sub/b.txt") && outcome.detail.contains("cannot be moved into the backup"),
                     qPrintable(outcome.detail));
            QVERIFY(update.allOld());
            QVERIFY(!QFileInfo::exists(update.launcher + "/sub/c.txt"));
        } else {
            QVERIFY2(outcome.succeeded(), qPrintable(outcome.detail));
            QVERIFY(update.allNew());
        }
    }

    // The running program moved into the backup comes back when its new version cannot take its place.
    void runningProgramComesBackWhenItsNewVersionCannotMove()
    {
        if (!onWindows)
            QSKIP("only Windows refuses to move a file that is open");
        StagedUpdate update;
        QVERIFY(update.startProgram());
        QFile held(update.staging + '/' + update.program);
        QVERIFY(held.open(QIODevice::ReadOnly));

        const UpdateOutcome outcome = update.move();
        QCOMPARE(int(outcome.error), int(UpdateError::ReplaceFailed));
        QVERIFY2(outcome.detail.contains(update.program), qPrintable(outcome.detail));
        QVERIFY(update.allOld());
        QVERIFY(update.keptInBackup().isEmpty());
        QCOMPARE(update.running.state(), QProcess::Running);
    }

    // Stopped at any change while the program runs, the replacement is undone by the next run,
    // which renames the running program's file back from the backup.
    void stoppedReplacementIsUndoneWhileTheProgramRuns()
    {
        int changes = 0;
        {
            StagedUpdate dryRun;
            LauncherReplacement replacement(dryRun.launcher);
            QVERIFY(!stopAtChange(replacement, 0, [&] { replacement.install(launcherProgramName()); }, &changes));
            QVERIFY(dryRun.allNew());
        }
        StagedUpdate update;
        QVERIFY(update.startProgram());
        // The last two changes, the launcher's new version and the journal's removal, complete it instead.
        for (int at = 1; at <= changes - 2; ++at) {
            if (at > 1)
                update.stage();
            LauncherReplacement replacement(update.launcher);
            QVERIFY(stopAtChange(replacement, at, [&] { replacement.install(launcherProgramName()); }));

            const UpdateOutcome next = UpdateFolder::removeLeftovers(update.launcher);
            QVERIFY2(next.succeeded(), qPrintable(next.detail));
            QVERIFY2(update.allOld(), qPrintable(QString("stopped at change %1 of %2").arg(at).arg(changes)));
            QVERIFY(!QFileInfo::exists(update.backup));
            QVERIFY(!QFileInfo::exists(UpdateFolder::journalPath(update.launcher)));
            QCOMPARE(update.running.state(), QProcess::Running);
        }
    }

    void backupSymlinkIsRemovedNotFollowed()
    {
        if (onWindows)
            QSKIP("Qt makes shortcut files, not symlinks, on Windows");
        StagedUpdate update;
        const QString outside = update.root.filePath("outside");
        QVERIFY(writeFile(outside + "/sub/lost.txt", "keep me"));
        QVERIFY(QFile::link(outside, update.backup));

        QVERIFY(UpdateFolder::removeLeftovers(update.launcher).succeeded());
        QVERIFY(!QFileInfo(update.backup).isSymLink());
        QCOMPARE(readFile(outside + "/sub/lost.txt"), QByteArray("keep me"));
        QVERIFY(!QFileInfo::exists(update.launcher + "/sub/lost.txt"));

        // Nor is one followed to put files back.
        update.stage();
        LauncherReplacement replacement(update.launcher);
        QVERIFY(stopAtChange(replacement, 3, [&] { replacement.install(launcherProgramName()); }));
        removeTree(update.backup);
        QVERIFY(QFile::link(outside, update.backup));
        const UpdateOutcome next = UpdateFolder::removeLeftovers(update.launcher);
        QCOMPARE(int(next.error), int(UpdateError::RecoveryFailed));
        QVERIFY2(next.detail.contains("symbolic link"), qPrintable(next.detail));
        QCOMPARE(readFile(outside + "/sub/lost.txt"), QByteArray("keep me"));
        QVERIFY(QFileInfo(update.backup).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestReplaceFile)
#include "test_replacefile.moc"
