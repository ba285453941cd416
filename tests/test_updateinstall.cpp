/*
 * Runs launcher updates on real files in test folders, from a zip archive through staging and
 * replacement to recovery after an interruption. Most tests write an archive with writeZip(),
 * unpack it with stageArchive() into a staging folder inside the launcher folder, then let
 * LauncherReplacement::install() move the files into place. What a step changed is judged by
 * comparing snapshots of the folder taken before and after it, so a stray or missing file counts
 * as much as wrong content. Replacements that are stopped or fail part-way go through
 * stopAtChange(), and a journal on disk lets a later run put the files right.
 */
#include "archivestaging.h"
#include "diskofitsown.h"
#include "foldersnapshot.h"
#include "launcherreplacement.h"
#include "replacementjournal.h"
#include "replacementstop.h"
#include "testfolder.h"
#include "updatefolder.h"
#include "updateoutcomerecord.h"
#include "updateinstaller.h"
#include "updatesigning.h"
#include "zipwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Test data columns pass through Qt's meta-type system, so a vector of entries must be declared to
// it before addColumn() and QFETCH can use it.
Q_DECLARE_METATYPE(QVector<ZipEntry>)

namespace {

const QString launcherProgram = QStringLiteral("Tavrix");

// A launcher folder below the test folder, so an entry that climbs out would land beside it.
struct LauncherFolder {
    // Must be declared before path: members are initialized in the order of declaration, and path
    // is built from root.
    TestFolder root;
    QString path = root.filePath("launcher");

    // Gives each kind of file a later test needs: an executable program, a file in a subfolder and
    // keep.txt, which goodUpdate() leaves out. The subfolder is made first, because write()
    // creates no folders.
    LauncherFolder()
    {
        QDir().mkpath(path + "/sub");
        write("Tavrix", "old launcher", zipExecutable);
        write("sub/b.txt", "old b");
        write("keep.txt", "not in the archive");
    }

    QString filePath(const QString &name) const { return QDir(path).filePath(name); }
    // A file that cannot be opened reads as "<missing>", which keeps it apart from an empty one
    // and makes a failed comparison readable. A folder in the file's place gives the same text.
    QByteArray read(const QString &name) const
    {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Only the execute bits of mode matter here: 0100644 & 0111 is 0, so the default gives a plain
    // file that everybody can read. A failed QVERIFY returns from this method alone and marks the
    // test as failed; the caller goes on.
    void write(const QString &name, const QByteArray &content, quint32 mode = 0100644) const
    {
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        const QFile::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                            | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const QFile::Permissions executable = QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup
                                              | QFileDevice::ExeOther;
        QFile::setPermissions(filePath(name), (mode & 0111) ? readable | executable : readable);
    }
    QString archive() const { return UpdateFolder::archivePath(path); }
    QString staging() const { return UpdateFolder::stagingPath(path); }
    // Makes a new LauncherReplacement for each call. Tests that stop or disturb the replacement
    // create the object themselves, since stopAtChange() needs it.
    UpdateOutcome install() const { return LauncherReplacement(path).install(launcherProgram); }
};

// An update of many kinds of files: replaced ones, new ones in new folders, the launcher last.
// The archive lies beside the launcher folder, so the folder holds nothing but launcher files.
struct StagedScene {
    LauncherFolder launcher;
    // Both snapshots cover the launcher folder without the update's work folders: oldFiles is
    // taken before staging, newFiles after a complete install in the twin. They are the only two
    // states that verdict() accepts as whole.
    FolderSnapshot oldFiles;
    FolderSnapshot newFiles;

    // Leaves the scene staged but not installed, so that each test runs install() under its own
    // conditions.
    explicit StagedScene(const QVector<ZipEntry> &entries)
    {
        launcher.write("Updater", "old updater", zipExecutable);
        // Has to come after the old Updater is written and before staging, or oldFiles would lack
        // the one or include the staging folder.
        oldFiles = snapshotOf(launcher.path);
        const QString archive = launcher.root.filePath("update.zip");
        QVERIFY(writeZip(archive, entries));
        // What a complete update gives, made once in a twin folder.
        {
            // The twin must start with the same files as the real folder, including Updater;
            // otherwise newFiles would differ from a correct result for reasons that have nothing
            // to do with the update.
            LauncherFolder twin;
            twin.write("Updater", "old updater", zipExecutable);
            QVERIFY(stageArchive(archive, twin.staging(), twin.path).succeeded());
            QVERIFY(twin.install().succeeded());
            newFiles = snapshotOf(twin.path);
        }
        QVERIFY(stageArchive(archive, launcher.staging(), launcher.path).succeeded());
    }

    // Takes in whatever lies in the launcher folder, so a staging folder, backup or journal left
    // behind makes the result differ from both oldFiles and newFiles.
    FolderSnapshot now() const { return snapshotOf(launcher.path); }
};

// Four entries replace files of a StagedScene: Tavrix, Updater, keep.txt and sub/b.txt. The other
// four are new and need three new folders: plugins, plugins/platforms and sub/deeper. The tests
// that count changes depend on these numbers, so an entry added or removed here changes their
// expected totals.
QVector<ZipEntry> manyKindsOfFiles()
{
    return {
        {"Tavrix", "new launcher", zipExecutable},
        {"Updater", "new updater", zipExecutable},
        {"a-new.txt", "new top-level file"},
        {"keep.txt", "now in the archive"},
        {"plugins/platforms/p.so", "new plugin"},
        {"sub/b.txt", "new b"},
        {"sub/c.txt", "new c"},
        {"sub/deeper/a.txt", "new a"},
    };
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Takes the snapshot by value, so the caller's own keeps its entries. The prefix covers whatever
// the update names launcherUpdate.something, not just the staging folder.
FolderSnapshot withoutWorkFolders(FolderSnapshot files)
{
    for (const QString &name : files.keys()) {
        if (name.startsWith("launcherUpdate."))
            files.remove(name);
    }
    return files;
}

// Compares whole snapshots, so one file of the wrong version, one missing or one too many is
// enough for "a mix". The old state is tested first.
QByteArray verdict(const FolderSnapshot &files, const FolderSnapshot &oldFiles, const FolderSnapshot &newFiles)
{
    return files == oldFiles ? "all old" : files == newFiles ? "all new" : "a mix";
}

// Holds folder entries as well as files: sub/ exists already and empty/ is new. sub/deeper has no
// entry of its own, so it has to be made from the path of its file.
QVector<ZipEntry> goodUpdate()
{
    return {
        {"Tavrix", "new launcher", zipExecutable},
        {"sub/", QByteArray(), zipDirectory},
        {"sub/b.txt", "new b"},
        {"sub/deeper/a.txt", "new a"},
        {"empty/", QByteArray(), zipDirectory},
    };
}

} // namespace

class TestUpdateInstall : public QObject
{
    Q_OBJECT

private slots:
    // Follows one update from start to end: staging may only add the staging folder, install()
    // changes the files and clears its own work, and removeLeftovers() takes the archive.
    void stagedArchiveReplacesTheLauncherFiles()
    {
        LauncherFolder launcher;
        QVERIFY(writeZip(launcher.archive(), goodUpdate()));
        const FolderSnapshot before = snapshotOf(launcher.path);

        const UpdateOutcome staged = stageArchive(launcher.archive(), launcher.staging(), launcher.path);
        QVERIFY2(staged.succeeded(), qPrintable(staged.detail));
        FolderSnapshot untouched = snapshotOf(launcher.path);
        // Drops the staged files from the snapshot before comparing, so that any other difference
        // shows. The archive lies in the launcher folder here and is in both snapshots.
        for (const QString &key : untouched.keys()) {
            if (key.startsWith("launcherUpdate.staging"))
                untouched.remove(key);
        }
        QCOMPARE(untouched, before);

        const UpdateOutcome moved = launcher.install();
        QVERIFY2(moved.succeeded(), qPrintable(moved.detail));
        QCOMPARE(launcher.read("Tavrix"), QByteArray("new launcher"));
        QCOMPARE(launcher.read("sub/b.txt"), QByteArray("new b"));
        QCOMPARE(launcher.read("sub/deeper/a.txt"), QByteArray("new a"));
        // A file the archive does not name must survive: an update adds and replaces, it does not
        // mirror the archive.
        QCOMPARE(launcher.read("keep.txt"), QByteArray("not in the archive"));
        QVERIFY(QFileInfo(launcher.filePath("empty")).isDir());
#ifndef Q_OS_WIN
        QVERIFY(QFileInfo(launcher.filePath("Tavrix")).isExecutable());
#endif

        // A successful install() removes the staging folder, the backup and the journal itself.
        // These checks must come before removeLeftovers(), which would clear them too and hide a
        // difference.
        QVERIFY(!QFileInfo::exists(launcher.staging()));
        QVERIFY(!QFileInfo::exists(UpdateFolder::backupPath(launcher.path)));
        QVERIFY(!QFileInfo::exists(UpdateFolder::journalPath(launcher.path)));
        QVERIFY(UpdateFolder::removeLeftovers(launcher.path).succeeded());
        QVERIFY(!QFileInfo::exists(launcher.archive()));
    }

    // Each row holds only the entries to refuse; the test puts them behind the good ones. The
    // process number in the outside path keeps test runs at the same time from meeting in the
    // shared temporary folder.
    void unsafeEntriesRefuseTheWholeArchive_data()
    {
        QTest::addColumn<QVector<ZipEntry>>("entries");
        const QString outside = QDir::tempPath() + "/tavrix-outside-" + QString::number(QCoreApplication::applicationPid());
        QTest::newRow("parent") << QVector<ZipEntry>{{"../evil.txt", "x"}};
        // One step into sub and two steps up end one level above the starting folder, although the
        // path does not begin with "..".
        QTest::newRow("parent inside") << QVector<ZipEntry>{{"sub/../../evil.txt", "x"}};
        QTest::newRow("parent, backslashes") << QVector<ZipEntry>{{"..\\..\\evil.txt", "x"}};
        QTest::newRow("absolute") << QVector<ZipEntry>{{outside + "/evil.txt", "x"}};
        QTest::newRow("drive") << QVector<ZipEntry>{{"C:/evil.txt", "x"}};
        // On Windows, C:evil.txt without a slash means a file in the current folder of drive C, so
        // it is not a path below the launcher folder either.
        QTest::newRow("drive relative") << QVector<ZipEntry>{{"C:evil.txt", "x"}};
        QTest::newRow("symlink") << QVector<ZipEntry>{{"link", "../..", zipSymlink}};
        // The order of the entries matters: the link comes first, so if it were written,
        // link/evil.txt would land in the folder it points to.
        QTest::newRow("file through a symlink")
            << QVector<ZipEntry>{{"link", outside.toUtf8(), zipSymlink}, {"link/evil.txt", "x"}};
        QTest::newRow("named pipe") << QVector<ZipEntry>{{"pipe", QByteArray(), 0010644}};
    }

    void unsafeEntriesRefuseTheWholeArchive()
    {
        QFETCH(QVector<ZipEntry>, entries);
        LauncherFolder launcher;
        // Good entries first: even they must not be written.
        QVERIFY(writeZip(launcher.archive(), goodUpdate() + entries));
        // Covers the root and not just the launcher folder, so a file written one level up is
        // seen. Staging must also leave no staging folder, since this snapshot has none.
        const FolderSnapshot before = snapshotOf(launcher.root.path());

        const UpdateOutcome outcome = stageArchive(launcher.archive(), launcher.staging(), launcher.path);
        QCOMPARE(int(outcome.error), int(UpdateError::UnsafeArchive));
        QCOMPARE(snapshotOf(launcher.root.path()), before);
        // The absolute path lies outside the test folder, where no snapshot reaches, so it needs a
        // check of its own.
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + "/tavrix-outside-" + QString::number(QCoreApplication::applicationPid())));
    }

    void damagedArchiveLeavesNothingStaged_data()
    {
        QTest::addColumn<bool>("isZip");
        QTest::newRow("not a zip") << false;
        QTest::newRow("entry fails its checksum") << true;
    }

    void damagedArchiveLeavesNothingStaged()
    {
        QFETCH(bool, isZip);
        LauncherFolder launcher;
        if (isZip) {
            QVERIFY(writeZip(launcher.archive(), goodUpdate()));
            QFile file(launcher.archive());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // Finds the content of sub/deeper/a.txt, which this search can do only if the archive
            // stores it uncompressed. "new a" becomes "New a": the length stays, so the sizes and
            // offsets in the archive still hold and only the checksum fails. Three sound entries
            // stand before it in goodUpdate(), and nothing of them may remain either.
            const int at = bytes.indexOf("new a");
            QVERIFY(at > 0);
            bytes[at] = 'N';
            // readAll() left the position at the end, and without going back the bytes would be
            // appended as a second copy.
            file.seek(0);
            file.write(bytes);
            file.close();
        } else {
            QFile file(launcher.archive());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html>502 Bad Gateway</html>");
        }
        // Taken after the damage, so the damaged archive belongs to the expected state: a failed
        // staging does not delete it.
        const FolderSnapshot before = snapshotOf(launcher.path);

        const UpdateOutcome outcome = stageArchive(launcher.archive(), launcher.staging(), launcher.path);
        QCOMPARE(int(outcome.error), int(UpdateError::DamagedArchive));
        QCOMPARE(snapshotOf(launcher.path), before);
    }

#ifndef Q_OS_WIN
    // Unix modes; Windows files have none.
    void permissionsComeFromTheArchiveOrTheReplacedFile_data()
    {
        // The two rows with mode 0 stand for an archive without Unix modes. A new file then
        // becomes a plain one, while Tavrix keeps the execute permission of the program that
        // LauncherFolder wrote.
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<bool>("executable");
        QTest::newRow("executable entry") << "new-program" << zipExecutable << true;
        QTest::newRow("plain entry") << "sub/b.txt" << quint32(0100644) << false;
        QTest::newRow("no mode, new file") << "new.txt" << quint32(0) << false;
        QTest::newRow("no mode, replaces a program") << "Tavrix" << quint32(0) << true;
        QTest::newRow("owner only") << "secret.txt" << quint32(0100600) << false;
    }

    void permissionsComeFromTheArchiveOrTheReplacedFile()
    {
        QFETCH(QString, name);
        QFETCH(quint32, mode);
        QFETCH(bool, executable);
        LauncherFolder launcher;
        QVERIFY(writeZip(launcher.archive(), {{name, "content", mode}}));
        QVERIFY(stageArchive(launcher.archive(), launcher.staging(), launcher.path).succeeded());
        QVERIFY(launcher.install().succeeded());

        const QFileInfo installed(launcher.filePath(name));
        QCOMPARE(launcher.read(name), QByteArray("content"));
        QVERIFY(installed.permission(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(installed.permission(QFileDevice::ExeOwner), executable);
        // Others may read when the archive gives no mode or its mode has the bit 04: 0100644 & 04
        // is 4, so yes, and 0100600 & 04 is 0, so an owner-only file stays closed to them.
        QCOMPARE(installed.permission(QFileDevice::ReadOther), mode == 0 || (mode & 04) != 0);
    }
#endif

    void conflictStopsTheMoveBeforeAnyFileChanges_data()
    {
        QTest::addColumn<QString>("occupied");
        QTest::addColumn<bool>("occupiedByFolder");
        QTest::addColumn<QString>("entry");
        QTest::newRow("file where a folder goes") << "docs" << false << "docs/readme.txt";
        QTest::newRow("folder where a file goes") << "docs" << true << "docs";
    }

    // Staging succeeds in spite of the conflict, because the entry itself is valid; install() is
    // the one that finds it. The order of the checks below rests on that.
    void conflictStopsTheMoveBeforeAnyFileChanges()
    {
        QFETCH(QString, occupied);
        QFETCH(bool, occupiedByFolder);
        QFETCH(QString, entry);
        LauncherFolder launcher;
        // The folder in the way gets a folder inside, so it is not empty.
        if (occupiedByFolder)
            QVERIFY(QDir().mkpath(launcher.filePath(occupied + "/inner")));
        else
            launcher.write(occupied, "in the way");
        QVERIFY(writeZip(launcher.archive(), goodUpdate() + QVector<ZipEntry>{{entry, "x"}}));
        QVERIFY(stageArchive(launcher.archive(), launcher.staging(), launcher.path).succeeded());
        // Taken after staging, so the comparison also says that a refused install() keeps the
        // staged files and leaves no journal or backup.
        FolderSnapshot before = snapshotOf(launcher.path);

        const UpdateOutcome outcome = launcher.install();
        QCOMPARE(int(outcome.error), int(UpdateError::Obstructed));
        QCOMPARE(snapshotOf(launcher.path), before);
    }

    void leftoversGoButNothingBehindASymlink()
    {
        LauncherFolder launcher;
        const QString outside = launcher.root.filePath("outside");
        QVERIFY(QDir().mkpath(outside + "/deep"));
        QFile precious(outside + "/deep/precious.txt");
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep me");
        precious.close();
        // Puts a link where the staging folder would be. Cleaning up must delete the link itself
        // and not walk through it into the folder it points to.
        QVERIFY(QFile::link(outside, launcher.staging()));
        QVERIFY(writeZip(launcher.archive(), goodUpdate()));

        QVERIFY(UpdateFolder::removeLeftovers(launcher.path).succeeded());
        // Asks for the link itself, because exists() follows a link and would also be false for
        // one whose target is gone.
        QVERIFY(!QFileInfo(launcher.staging()).isSymLink());
        QVERIFY(!QFileInfo::exists(launcher.archive()));
        QVERIFY(QFileInfo::exists(outside + "/deep/precious.txt"));

        // A real staging folder of an interrupted run goes with everything in it.
        QVERIFY(QDir().mkpath(launcher.staging() + "/sub/deeper"));
        QFile half(launcher.staging() + "/sub/deeper/half.txt");
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.close();
        QVERIFY(UpdateFolder::removeLeftovers(launcher.path).succeeded());
        QVERIFY(!QFileInfo::exists(launcher.staging()));
    }

    // A kill at any change of the replacement, then the next run of the updater (which also
    // clears the rest) or of the launcher (which only puts the files right), leaves all old
    // files or all new ones, and nothing of the update's own.
    void stopAtAnyChangeEndsAllOldOrAllNew_data()
    {
        QTest::addColumn<bool>("nextRunIsTheUpdater");
        QTest::newRow("next run: the updater") << true;
        QTest::newRow("next run: the launcher") << false;
    }

    // First lets one replacement run to its end to count its changes, then repeats it once for
    // each change, stopped there. The number 0 never matches a change, since they count from 1, so
    // that run is not stopped and stopAtChange() returns false.
    void stopAtAnyChangeEndsAllOldOrAllNew()
    {
        QFETCH(bool, nextRunIsTheUpdater);
        int changes = 0;
        {
            StagedScene scene(manyKindsOfFiles());
            LauncherReplacement replacement(scene.launcher.path);
            UpdateOutcome outcome;
            QVERIFY(!stopAtChange(replacement, 0, [&] { outcome = replacement.install(launcherProgram); }, &changes));
            QVERIFY2(outcome.succeeded(), qPrintable(outcome.detail));
            QCOMPARE(scene.now(), scene.newFiles);
        }
        // The journal, 3 folders, 8 files of which 4 replace old ones (two moves each), the journal's removal.
        QCOMPARE(changes, 17);
        // By the count above, change 1 writes the journal, 2 to 4 make the folders, 5 to 16 move
        // files and 17 removes the journal. Each round needs a new scene, because a stop leaves
        // the old one half changed.
        for (int at = 1; at <= changes; ++at) {
            StagedScene scene(manyKindsOfFiles());
            LauncherReplacement replacement(scene.launcher.path);
            QVERIFY(stopAtChange(replacement, at, [&] { replacement.install(launcherProgram); }));
            if (nextRunIsTheUpdater) {
                const UpdateOutcome next = UpdateFolder::removeLeftovers(scene.launcher.path);
                QVERIFY2(next.succeeded(), qPrintable(next.detail));
            } else {
                // A new object stands for a new process: it knows of the stopped replacement only
                // what lies on disk.
                const RecoveryOutcome next = LauncherReplacement(scene.launcher.path).recover();
                // With 17 changes, a stop at 17 finds no journal and nothing to do. At 16 the new
                // launcher is in place and only the journal is left, so the update is completed.
                // At 15 or earlier the old files come back.
                const RecoveryOutcome::Kind expected = at == changes    ? RecoveryOutcome::Nothing
                                                       : at == changes - 1 ? RecoveryOutcome::Completed
                                                                           : RecoveryOutcome::Undone;
                QCOMPARE(int(next.kind), int(expected));
            }
            // The launcher program's new version moving in is the one but last change.
            FolderSnapshot files = scene.now();
            // Stopped after its journal went, a replacement is complete; its work folders go at the updater's next run.
            if (at == changes && !nextRunIsTheUpdater)
                files = withoutWorkFolders(files);
            const QByteArray result = verdict(files, scene.oldFiles, scene.newFiles);
            // The switch from old to new lies between changes 15 and 16: at < 16 expects the old
            // files, 16 and 17 the new ones.
            QVERIFY2(result == (at < changes - 1 ? "all old" : "all new"),
                     qPrintable(QString("stopped at change %1 of %2: %3").arg(at).arg(changes).arg(result.constData())));
        }
    }

    // A move that fails part-way puts every file back before install() returns; a kill while it
    // does so is finished by the next run. The failure is real: after the folders are made, a
    // folder appears where a new file must go.
    void failedMoveIsUndoneEvenIfStoppedMeanwhile_data()
    {
        // Files move in name order with the launcher last: Updater, a-new.txt, keep.txt,
        // plugins/platforms/p.so, sub/b.txt, sub/c.txt. So one file or five are already new when
        // the move fails. Both names must be new files, without an old version that would be moved
        // away first.
        QTest::addColumn<QString>("failing");
        QTest::newRow("second file") << "a-new.txt";
        QTest::newRow("sixth file") << "sub/c.txt";
    }

    void failedMoveIsUndoneEvenIfStoppedMeanwhile()
    {
        QFETCH(QString, failing);
        // After the journal and the three folders.
        const int foldersMade = 4;
        // Builds the function that stopAtChange() calls with the number of each change. It holds
        // the scene by reference, so the scene must outlive it, and the name by copy. An obstacle
        // planted before install() starts would be found by its check and end as Obstructed,
        // without any move to undo.
        const auto plantObstacle = [&](const StagedScene &scene) {
            return [&scene, failing](int change) {
                if (change == foldersMade)
                    QVERIFY(writeFile(scene.launcher.filePath(failing + "/in-the-way.txt"), "not the launcher's"));
            };
        };
        // Counted over a run that fails and puts its files back, so the loop below also places its
        // stops within the undoing.
        int changes = 0;
        {
            StagedScene scene(manyKindsOfFiles());
            LauncherReplacement replacement(scene.launcher.path);
            UpdateOutcome outcome;
            QVERIFY(!stopAtChange(replacement, 0, [&] { outcome = replacement.install(launcherProgram); }, &changes,
                                  plantObstacle(scene)));
            QCOMPARE(int(outcome.error), int(UpdateError::ReplaceFailed));
            QVERIFY2(outcome.detail.contains(failing), qPrintable(outcome.detail));
            // The obstacle is not part of the update and is left alone by the undoing. Neither
            // snapshot contains it, so it has to go before the comparison.
            removeTree(scene.launcher.filePath(failing));
            QCOMPARE(verdict(scene.now(), scene.oldFiles, scene.newFiles), QByteArray("all old"));
        }
        for (int at = 1; at <= changes; ++at) {
            StagedScene scene(manyKindsOfFiles());
            LauncherReplacement replacement(scene.launcher.path);
            QVERIFY(stopAtChange(replacement, at, [&] { replacement.install(launcherProgram); }, nullptr,
                                 plantObstacle(scene)));
            // The next run finishes what the stopped one began. Whether the stop came before the
            // failure, at it or during the undoing, the old files must be back.
            const UpdateOutcome next = UpdateFolder::removeLeftovers(scene.launcher.path);
            QVERIFY2(next.succeeded(), qPrintable(next.detail));
            // A stop before change 4 means the obstacle was never planted, and there is nothing to
            // remove here.
            removeTree(scene.launcher.filePath(failing));
            QVERIFY2(verdict(scene.now(), scene.oldFiles, scene.newFiles) == "all old",
                     qPrintable(QString("stopped at change %1 of %2").arg(at).arg(changes)));
        }
    }

    // Before: one failed move left 16 of 20 files new and the rest old.
    void oneFailedMoveLeavesNoFileNew()
    {
        QVector<ZipEntry> entries;
        LauncherFolder launcher;
        // Two digits with a leading zero keep name order and number order the same: file02.dll
        // comes before file10.dll. So sixteen files have moved when the turn comes to file17.dll.
        for (int i = 1; i <= 19; ++i) {
            const QString name = QStringLiteral("file%1.dll").arg(i, 2, 10, QLatin1Char('0'));
            entries.append(ZipEntry{name, "new " + name.toUtf8()});
            if (i != 17)
                launcher.write(name, "old " + name.toUtf8());
        }
        entries.append(ZipEntry{"Tavrix", "new launcher", zipExecutable});
        const QString archive = launcher.root.filePath("update.zip");
        QVERIFY(writeZip(archive, entries));
        const FolderSnapshot before = snapshotOf(launcher.path);
        QVERIFY(stageArchive(archive, launcher.staging(), launcher.path).succeeded());
        LauncherReplacement replacement(launcher.path);
        UpdateOutcome outcome;
        // The 17th file, the only one without an old version, finds a folder in its place.
        stopAtChange(replacement, 0, [&] { outcome = replacement.install(launcherProgram); }, nullptr, [&](int change) {
            // Change 1 is the journal. All names are at the top level, so no folders are made, and
            // the obstacle stands before the first file moves but after the check for conflicts.
            if (change == 1)
                QVERIFY(writeFile(launcher.filePath("file17.dll/in-the-way.txt"), "x"));
        });
        QCOMPARE(int(outcome.error), int(UpdateError::ReplaceFailed));
        int updated = 0;
        // For file17.dll the name is now a folder, which read() gives as "<missing>", so it does
        // not count as new.
        for (const ZipEntry &entry : entries)
            updated += launcher.read(entry.name) == entry.content ? 1 : 0;
        qInfo("after one failed move, %d of %d files are new", updated, int(entries.size()));
        QCOMPARE(updated, 0);
        removeTree(launcher.filePath("file17.dll"));
        // The snapshot dates from before staging, so a failed install() must also have removed the
        // staging folder, the backup and the journal.
        QCOMPARE(snapshotOf(launcher.path), before);
    }

#ifndef Q_OS_WIN
    // Qt makes shortcut files, not symlinks, on Windows.
    void symbolicLinksInTheFolderAreNeverFollowed_data()
    {
        // A link in the place of a folder stops the update, since files would be written through
        // it. The dangling one leads to nothing, so a plain exists() would call the place free. A
        // link in the place of a file is simply replaced.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("refused");
        QTest::newRow("folder of entries") << "plugins" << "outside" << true;
        QTest::newRow("folder deeper down") << "sub/deeper" << "outside" << true;
        QTest::newRow("dangling folder link") << "plugins" << "nowhere" << true;
        QTest::newRow("link in a file's own place") << "sub/b.txt" << "outside/b.txt" << false;
    }

    void symbolicLinksInTheFolderAreNeverFollowed()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, refused);
        LauncherFolder launcher;
        QVERIFY(writeFile(launcher.root.filePath("outside/b.txt"), "outside b"));
        removeTree(launcher.filePath(link));
        QVERIFY(QFile::link(launcher.root.filePath(target), launcher.filePath(link)));
        const QString archive = launcher.root.filePath("update.zip");
        QVERIFY(writeZip(archive, manyKindsOfFiles()));
        QVERIFY(stageArchive(archive, launcher.staging(), launcher.path).succeeded());
        const FolderSnapshot before = snapshotOf(launcher.root.path());

        const UpdateOutcome outcome = launcher.install();
        // The file outside must keep its content in the refused and the accepted rows alike:
        // replacing sub/b.txt moves the link, not what it points to.
        QCOMPARE(snapshotOf(launcher.root.filePath("outside")).value("b.txt"), QByteArray("outside b"));
        QVERIFY(!QFileInfo::exists(launcher.root.filePath("outside/p.so")));
        QVERIFY(!QFileInfo::exists(launcher.root.filePath("outside/a.txt")));
        if (refused) {
            QCOMPARE(int(outcome.error), int(UpdateError::Obstructed));
            // The message must name the link by its full path, so that the user can find what
            // blocks the update.
            QVERIFY2(outcome.detail.contains("symbolic link") && outcome.detail.contains(launcher.filePath(link)),
                     qPrintable(outcome.detail));
            QCOMPARE(snapshotOf(launcher.root.path()), before);
        } else {
            QVERIFY2(outcome.succeeded(), qPrintable(outcome.detail));
            // Reading alone would not tell a new file from a link to one, so the kind of file is
            // checked before its content.
            QVERIFY(!QFileInfo(launcher.filePath(link)).isSymLink());
            QCOMPARE(launcher.read(link), QByteArray("new b"));
        }
    }

#endif

    void untrustworthyJournalIsNeverActedOn_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("a path that leaves the folder") << "outside path";
        QTest::newRow("not a journal") << "garbage";
        QTest::newRow("a symbolic link") << "link";
    }

    // The three journals fall into two groups. The first two are ordinary files with unacceptable
    // content: recovery fails and leaves them where they are. A link is not read as a journal at
    // all: it is removed and there is nothing to recover.
    void untrustworthyJournalIsNeverActedOn()
    {
        QFETCH(QString, journal);
        LauncherFolder launcher;
        const QString victim = launcher.root.filePath("victim.txt");
        QVERIFY(writeFile(victim, "keep me"));
        const QString journalPath = UpdateFolder::journalPath(launcher.path);
        if (journal == "outside path") {
            // Written by the real writer, so the format is right and only the path that leaves the
            // folder is wrong. The entry for Tavrix is acceptable by itself and must still not be
            // acted on.
            ReplacementJournal planted;
            planted.files.append({"../victim.txt", false});
            planted.files.append({"Tavrix", true});
            QString error;
            QVERIFY(planted.write(journalPath, &error));
        } else if (journal == "garbage") {
            QVERIFY(writeFile(journalPath, "{\"kind\": \"something else\"}"));
        } else {
#ifdef Q_OS_WIN
            QSKIP("Qt makes shortcut files, not symlinks, on Windows");
#endif
            // The content is a valid journal, so the link alone decides the outcome here.
            ReplacementJournal planted;
            planted.files.append({"Tavrix", false});
            QString error;
            QVERIFY(planted.write(launcher.root.filePath("elsewhere.json"), &error));
            QVERIFY(QFile::link(launcher.root.filePath("elsewhere.json"), journalPath));
        }
        FolderSnapshot before = snapshotOf(launcher.root.path());

        const RecoveryOutcome outcome = LauncherReplacement(launcher.path).recover();
        QCOMPARE(readFile(victim), QByteArray("keep me"));
        QCOMPARE(launcher.read("Tavrix"), QByteArray("old launcher"));
        if (journal == "link") {
            QCOMPARE(int(outcome.kind), int(RecoveryOutcome::Nothing));
            // Recovery deletes the link, so it is taken out of the expected state. Its target
            // elsewhere.json stays in the snapshot and must be untouched.
            before.remove("launcher/launcherUpdate.journal");
        } else {
            QCOMPARE(int(outcome.kind), int(RecoveryOutcome::Failed));
            QVERIFY2(outcome.detail.contains("not a journal"), qPrintable(outcome.detail));
            // While such a journal lies there, cleaning up fails as well and deletes nothing; the
            // last comparison covers this call too.
            QCOMPARE(int(UpdateFolder::removeLeftovers(launcher.path).error), int(UpdateError::RecoveryFailed));
        }
        QCOMPARE(snapshotOf(launcher.root.path()), before);
    }

    // The archive's size and SHA-256, taken as it downloaded, must be the statement's.
    void onlyTheDescribedArchiveIsInstalled_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("as described") << "";
        QTest::newRow("one byte more") << "size";
        QTest::newRow("another digest") << "digest";
    }

    // The statement is made from the real archive and stays as it is. The rows change only the
    // measured size and digest handed to installUpdate(), as if other bytes had been downloaded.
    void onlyTheDescribedArchiveIsInstalled()
    {
        QFETCH(QString, damage);
        LauncherFolder launcher;
        QVERIFY(writeZip(launcher.archive(), goodUpdate()));
        QFile archive(launcher.archive());
        QVERIFY(archive.open(QIODevice::ReadOnly));
        const QByteArray bytes = archive.readAll();
        archive.close();
        UpdateStatement statement;
        QString error;
        QVERIFY(UpdateStatement::parse(UpdateSigning::statementOf(launcher.archive()), &statement, &error));
        qint64 size = bytes.size();
        QByteArray sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        // One byte more or one flipped bit is enough. The XOR with 1 changes the first digest byte
        // whatever its value, so the digest can never stay equal by chance.
        if (damage == "size")
            ++size;
        else if (damage == "digest")
            sha256[0] = char(sha256[0] ^ 1);
        const FolderSnapshot before = snapshotOf(launcher.path);

        const UpdateOutcome outcome = installUpdate(launcher.path, statement, size, sha256, launcherProgram);
        if (damage.isEmpty()) {
            QVERIFY2(outcome.succeeded(), qPrintable(outcome.detail));
            QCOMPARE(launcher.read("Tavrix"), QByteArray("new launcher"));
            return;
        }
        QCOMPARE(int(outcome.error), int(UpdateError::ArchiveMismatch));
        QVERIFY(outcome.isRefusal());
        // A refusal leaves the whole folder as it was, with the archive still in it and nothing
        // staged.
        QCOMPARE(snapshotOf(launcher.path), before);
    }

    // An installed copy's uninstall list grows by the files an update brings, and only there.
    void uninstallListFollowsTheUpdate_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed copy") << true;
        QTest::newRow("portable copy") << false;
    }

    // The list uses backslashes and CRLF line ends, while archive names use slashes, so an entry
    // must be converted before it is compared or added.
    void uninstallListFollowsTheUpdate()
    {
        QFETCH(bool, installed);
        LauncherFolder launcher;
        if (installed)
            launcher.write("launcherFiles.txt", "Tavrix\r\nkeep.txt\r\nsub\\b.txt\r\n");
        QVERIFY(writeZip(launcher.archive(), goodUpdate()));
        UpdateStatement statement;
        QString error;
        QVERIFY(UpdateStatement::parse(UpdateSigning::statementOf(launcher.archive()), &statement, &error));
        QFile archive(launcher.archive());
        QVERIFY(archive.open(QIODevice::ReadOnly));
        const QByteArray bytes = archive.readAll();
        archive.close();
        const UpdateOutcome outcome = installUpdate(launcher.path, statement, bytes.size(),
                                                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha256),
                                                    launcherProgram);
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.detail));
        // Only sub\deeper\a.txt is added: Tavrix and sub\b.txt are listed already, and the folder
        // entries sub/ and empty/ are not files. keep.txt stays listed though the archive lacks
        // it. Without a list none is created.
        QCOMPARE(launcher.read("launcherFiles.txt"),
                 installed ? QByteArray("Tavrix\r\nkeep.txt\r\nsub\\b.txt\r\nsub\\deeper\\a.txt\r\n")
                           : QByteArray("<missing>"));
    }

    // The journal and the outcome record, saved again on a full disk: the old file stays
    // whole and the reason is the disk's.
    void recordsOnAFullDiskKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("journal") << "journal";
        QTest::newRow("outcome record") << "launcherUpdate.outcome";
    }

    void recordsOnAFullDiskKeepTheOldFile()
    {
        QFETCH(QString, name);
        TestFolder folder;
        const QString disk = folder.filePath("disk");
        // The small file system can be filled without touching the real disk. Where it cannot be
        // mounted, the test is skipped.
        const DiskOfItsOwn mounted(disk, 64 * 1024);
        if (!mounted.mounted)
            QSKIP("no small file system can be mounted here");
        ReplacementJournal journal;
        UpdateOutcomeRecord record;
        record.version = "2.0";
        QString error;
        // Lets both rows share the steps below. The journal takes the path of its file, the
        // outcome record only the folder, in which it picks its own file name.
        const auto save = [&] {
            return name == "journal" ? journal.write(disk + "/journal", &error) : record.write(disk, &error);
        };
        // The first save happens while there is room and gives the old content that the failed
        // second save must preserve.
        QVERIFY2(save(), qPrintable(error));
        QFile saved(disk + "/" + name);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray old = saved.readAll();
        saved.close();
        mounted.fill();

        // More than a page of the disk, less than Qt's write buffer: the failure shows only
        // when the last bytes are written out.
        for (int file = 0; file < 100; ++file)
            journal.files.append({QString("sub/file%1.txt").arg(file), true});
        // The journal and the record both grow, though each row saves only one of them. 6000
        // letters are more than the usual page of 4096 bytes.
        record.reason = QString(6000, 'r');
        QVERIFY(!save());
        // The text is the system's own for a full disk, so the reason has to be passed on from the
        // failed write and not replaced by a general message.
        QVERIFY2(error.contains("No space left on device"), qPrintable(error));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), old);
        // Besides the file that fill() made, only the old record may be there. Hidden files are
        // listed too, so a half-written temporary file would show.
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", name}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestUpdateInstall)
#include "test_updateinstall.moc"
