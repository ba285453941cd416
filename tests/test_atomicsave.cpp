/*
 * Checks saveFileAtomically, and the two download records saved on a full disk, by what is left in
 * the folder afterwards. An empty string from saveFileAtomically means success, anything else is
 * the error text. The cases list the whole folder besides reading the file, so a temporary file
 * left behind fails them too. Full-disk cases mount a small file system, write the old contents,
 * fill the rest and only then save; they are skipped where nothing can be mounted.
 */
#include "atomicsave.h"
#include "diskofitsown.h"
#include "keptarchive.h"
#include "launcherfolders.h"
#include "resumerecord.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <functional>
#include <thread>

// Lets a function be the type of a test data column, so that a row can carry the save it tests.
Q_DECLARE_METATYPE(std::function<bool()>)

namespace {

// 64 KiB, small enough to be filled at once.
constexpr qint64 diskSize = 64 * 1024;

// Hidden and system files are listed too, as a temporary file might be either. Folders are left
// out, and sorting by name lets the result be compared with a fixed list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The launcher's cache on the small disk, its log beside it where there is room.
void useFolders(const TestFolder &folder, const QString &disk)
{
    LauncherFolders folders = portableFolders(folder.path());
    // Only the cache is moved to the small disk. The log stays in the test's folder, where it can
    // still be written when that disk is full.
    folders.cacheFolder = disk;
    setLauncherFolders(folders);
}

} // namespace

class TestAtomicSave : public QObject
{
    Q_OBJECT

private slots:
    void saveReplacesTheFile()
    {
        TestFolder folder;
        folder.write("record", "old contents");
        QCOMPARE(saveFileAtomically(folder.filePath("record"), "new"), QString());
        QCOMPARE(folder.read("record"), QByteArray("new"));
        QCOMPARE(entriesOf(folder.path()), QStringList{"record"});
    }

    void fullDiskKeepsTheOldFile()
    {
        TestFolder folder;
        const QString disk = folder.filePath("disk");
        const DiskOfItsOwn mounted(disk, diskSize);
        if (!mounted.mounted)
            QSKIP("no small file system can be mounted here");
        const QByteArray old = "old contents, whole\n";
        folder.write("disk/record", old);
        // The old record has to be written before this, as there is no room for it afterwards.
        mounted.fill();

        const QString error = saveFileAtomically(disk + "/record", QByteArray(10000, 'n'));
        QVERIFY(error.contains("No space left on device"));
        QCOMPARE(folder.read("disk/record"), old);
        // The filler is what fill() made. With the record it must be the only file, so the failed
        // save took its temporary file away.
        QCOMPARE(entriesOf(disk), (QStringList{"filler", "record"}));
    }

    void missingFolderIsAnErrorAndNothingIsMade()
    {
        TestFolder folder;
        QVERIFY(!saveFileAtomically(folder.filePath("absent/record"), "new").isEmpty());
        // The folder must not be created on the way to the error.
        QVERIFY(!QFileInfo::exists(folder.filePath("absent")));
    }

    // A reader polling the path while it is saved again and again sees one whole version
    // each time: never no file, never a short one.
    void readerNeverSeesAPartialFile()
    {
        TestFolder folder;
        const QString path = folder.filePath("record");
        // The versions differ in length and in their byte, so a short read, a mix of both or an
        // empty file equals neither.
        const QByteArray versions[] = {QByteArray(300000, 'a'), QByteArray(100000, 'b')};
        // The first version is in place before the reader starts, so from then on an absent file
        // is a failure.
        QCOMPARE(saveFileAtomically(path, versions[0]), QString());
        // Atomic because two threads use it. The plain counters belong to the reader until join()
        // and are looked at only after it.
        std::atomic<bool> saving{true};
        int reads = 0;
        int torn = 0;
        int missing = 0;
        std::thread reader([&] {
            while (saving) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly)) {
                    const QByteArray seen = file.readAll();
                    torn += seen != versions[0] && seen != versions[1];
                    ++reads;
                } else {
                    // Windows may refuse the opening while the file is being replaced; the
                    // file itself is there all the time.
                    missing += !QFileInfo::exists(path);
                }
            }
        });
        int saved = 0;
        for (int save = 1; save <= 100; ++save) {
            // Alternates the versions: save 1 writes the 100000 bytes of 'b', save 2 the 300000 of
            // 'a', and so on to save 100.
            const QString error = saveFileAtomically(path, versions[save % 2]);
#ifdef Q_OS_WIN
            // Windows refuses to replace a file another program holds open: that save fails whole.
            saved += error.isEmpty();
#else
            QCOMPARE(error, QString());
            ++saved;
#endif
        }
        // Must come before join(), or the reader's loop would never end.
        saving = false;
        reader.join();
        // Without a successful read the zero counts below would prove nothing.
        QVERIFY(reads > 0);
        QVERIFY(saved > 0);
        QCOMPARE(torn, 0);
        QCOMPARE(missing, 0);
    }

#ifndef Q_OS_WIN
    // The expected modes are octal. Shared keeps the 0640 of the file replaced, while OwnerOnly
    // gives 0600 whether or not a file was there.
    void accessOfTheSavedFile_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("expected");
        QTest::newRow("replaced file keeps its mode") << true << int(SavedFileAccess::Shared) << 0640;
        QTest::newRow("owner only, replacing") << true << int(SavedFileAccess::OwnerOnly) << 0600;
        QTest::newRow("owner only, new") << false << int(SavedFileAccess::OwnerOnly) << 0600;
    }

    void accessOfTheSavedFile()
    {
        QFETCH(bool, existing);
        QFETCH(int, access);
        QFETCH(int, expected);
        TestFolder folder;
        const QString path = folder.filePath("record");
        if (existing) {
            folder.write("record", "old");
            // Owner read and write and group read make 0640, which differs from 0600 and from the
            // usual 0644, so a mode that was kept can be told from a default one.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        }
        QCOMPARE(saveFileAtomically(path, "new", SavedFileAccess(access)), QString());
        // The order is that of the mode's bits, from the owner's read to the others' execute, as
        // the shift below relies on it.
        const QFileDevice::Permissions modes[] = {QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner,
                                                  QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup,
                                                  QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther};
        int mode = 0;
        // Qt's flags have other values than Unix mode bits, so the mode is put together bit by
        // bit. Bit 0 gives 0400, bit 1 gives 0200 and bit 3 gives 0040: together 0640.
        for (int bit = 0; bit < 9; ++bit)
            mode |= QFile::permissions(path).testFlag(QFileDevice::Permission(int(modes[bit]))) ? 0400 >> bit : 0;
        QCOMPARE(QString::number(mode, 8), QString::number(expected, 8));
    }

    void linkIsReplacedNotWrittenThrough()
    {
        TestFolder folder;
        folder.write("target", "target's own");
        // Replacing the path must swap the link itself for a plain file. Writing through it would
        // change the target.
        QVERIFY(QFile::link(folder.filePath("target"), folder.filePath("record")));
        QCOMPARE(saveFileAtomically(folder.filePath("record"), "new"), QString());
        QCOMPARE(folder.read("target"), QByteArray("target's own"));
        QVERIFY(!QFileInfo(folder.filePath("record")).isSymLink());
        QCOMPARE(folder.read("record"), QByteArray("new"));
    }
#endif

    // The download records, saved on a full disk: the failure is logged, and neither a
    // record nor a temporary file is left, since an old record must not speak for new content.
    void downloadRecordsOnAFullDisk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<std::function<bool()>>("save");
        QTest::addColumn<QString>("logged");
        // The functions ask for the cache folder when they are called and not when the row is
        // made, since the disk is mounted and the folders are set only in the test itself.
        QTest::newRow("resume record") << "game.part.resume" << QByteArray("an older record\n") << std::function<bool()>([] {
            return saveResumeRecord(launcherFolders().cacheFolder + "/game.part", QUrl("http://127.0.0.1/g"),
                                    FileVersion{"ETag", "\"" + QByteArray(5000, 'e') + "\""});
        }) << "Download !! Couldn't save the resume record";
        QTest::newRow("kept-archive record") << "base.zip.tavrix-complete" << QByteArray() << std::function<bool()>([] {
            return saveKeptArchiveRecord(launcherFolders().cacheFolder + "/base.zip", QUrl("http://127.0.0.1/b.zip"));
        }) << "Base game !! Couldn't save the record of the kept archive";
    }

    void downloadRecordsOnAFullDisk()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, old);
        QFETCH(std::function<bool()>, save);
        QFETCH(QString, logged);
        TestFolder folder;
        const QString disk = folder.filePath("disk");
        const DiskOfItsOwn mounted(disk, diskSize);
        if (!mounted.mounted)
            QSKIP("no small file system can be mounted here");
        useFolders(folder, disk);
        // Only the resume record has an older version; it must be gone after the failed save, not
        // kept as saveFileAtomically alone would keep it.
        if (!old.isEmpty())
            folder.write("disk/" + name, old);
        // The archive that the second row's record speaks for. It is there in both rows, so one
        // expected list serves both.
        folder.write("disk/base.zip", "PK");
        mounted.fill();

        QVERIFY(!save());
        QVERIFY(folder.read("LOG.txt").contains(logged.toUtf8() + " " + disk.toUtf8() + "/" + name.toUtf8()
                                                 + ": writing failed: No space left on device"));
        QCOMPARE(entriesOf(disk), (QStringList{"base.zip", "filler"}));
    }
};

QTEST_GUILESS_MAIN(TestAtomicSave)
#include "test_atomicsave.moc"
