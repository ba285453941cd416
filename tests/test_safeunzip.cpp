/*
 * Runs safeUnzip over archives that ZipArchive makes on the spot and compares the outcome with
 * what is on the disk afterwards. A typical test builds game.zip in a TestFolder, sometimes alters
 * the archive's bytes, prepares the folder "game" next to it, unpacks and then checks both the
 * returned result and the folder's contents. Qt Test calls the private slots in turn, and a slot
 * with a partner ending in _data once per row of that partner's table. Tests share no state except
 * the process's umask, which one of them changes and puts back. The cases that need Unix links,
 * file modes or a small disk of their own are left out on Windows.
 */
#include "diskofitsown.h"
#include "safeunzip.h"
#include "testfolder.h"
#include "ziparchive.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QtTest>

#include <quazip.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

using ZipArchive::Entry;
using ZipArchive::symlinkMode;

// Seeded with the size, so two calls with the same size give the same bytes and a failing run can
// be repeated. Random content hardly compresses, which keeps an archive of it about as large as
// the content itself.
QByteArray randomBytes(int size)
{
    // Left uninitialized because the loop below fills every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Every file and folder below root, relative to it, sorted.
QStringList contentsOf(const QString &root)
{
    // QString's order puts capitals before small letters, so "Sound" comes before "empty.dat" in
    // the lists the tests expect.
    QStringList names;
    // Hidden brings in names that start with a dot, such as a part file left behind, and System
    // brings in links whose target does not exist. Without FollowSymlinks a link is listed itself
    // but not entered, so files behind it do not appear as contents of root.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(root).relativeFilePath(it.next()));
    names.sort();
    return names;
}

// Flips bytes in the middle of the entry's data, past its local header.
void damageEntry(QByteArray &archive, const QByteArray &name)
{
    // The first occurrence is the one in the local header, since the directory stands at the end
    // of a zip; this holds as long as the name does not also occur in an earlier entry. The entry
    // needs well over 1100 bytes of data, or the flips reach into whatever follows it.
    const int data = archive.indexOf(name) + name.size();
    for (int offset = 1000; offset < 1100; ++offset)
        archive[data + offset] = char(archive[data + offset] ^ 0x5A);
}

// Writes the value with its lowest byte first, as zip headers store numbers: 0x7fffffff becomes ff
// ff ff 7f. It overwrites four bytes in place, so the archive keeps its length and the offsets in
// its directory stay right.
void putField(QByteArray &data, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((value >> (8 * i)) & 0xff);
}

// Gives the entry `name` other sizes in its local header and in the directory alike, as an
// archiver that lies would write them; a size of -1 stays as it is.
void tellSizes(QByteArray &archive, const QByteArray &name, qint64 compressed, qint64 uncompressed)
{
    // Walks over each occurrence of the name, because a zip holds it at least twice: after the
    // entry's local header and again in the directory.
    for (int at = archive.indexOf(name); at >= 0; at = archive.indexOf(name, at + 1)) {
        // The fixed part of a local header is 30 bytes and that of a directory record 46, with the
        // name right behind. Stepping back by that much from the name must land on the matching
        // signature. The compressed size then lies at offset 18 or 20, and the uncompressed size
        // four bytes after it.
        int sizes = -1;
        if (at >= 30 && archive.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4))
            sizes = at - 30 + 18;
        else if (at >= 46 && archive.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4))
            sizes = at - 46 + 20;
        // The name also turned up somewhere that is no header, for example in an entry's data;
        // those bytes stay untouched.
        if (sizes < 0)
            continue;
        // The sizes are passed as qint64 so that -1 can mean "leave alone" while values above
        // 0x7fffffff, such as 0xf0000000, still get through before they are cut to 32 bits.
        if (compressed >= 0)
            putField(archive, sizes, quint32(compressed));
        if (uncompressed >= 0)
            putField(archive, sizes + 4, quint32(uncompressed));
    }
}

} // namespace

// Lets a list of entries travel through QVariant, which the test tables use for their columns. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<Entry>)

class TestSafeUnzip : public QObject
{
    Q_OBJECT

private slots:
    void unpacksFilesAndFoldersOverExistingOnes()
    {
        TestFolder folder;
        const QByteArray attributes = randomBytes(300000);
        // Mixes the kinds of entry that a good archive may hold: files with and without a folder
        // entry of their own, an empty folder, an empty file, one stored without compression (the
        // last 0) and one with Unix mode 0100755, a regular file with its execute bits set.
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"),
                            {{"readme.txt", "new readme"},
                             {"GLOBAL/", {}},
                             {"GLOBAL/attributes.bin", attributes},
                             {"Sound/Music/track.bin", QByteArray(100000, 'm'), 0, 0},
                             {"Empty/", {}},
                             {"empty.dat", {}},
                             {"nfsw.exe", "program", 0100755}}));
        QDir().mkpath(folder.filePath("game"));
        folder.write("game/readme.txt", "old readme");
        folder.write("game/keep.txt", "not in the archive");
        // What an interrupted run may have left: a part file, here one that leads elsewhere.
        folder.write("outside.txt", "outside");
        QDir().mkpath(folder.filePath("game/GLOBAL"));
        // The link points at outside.txt, so writing through it would change that file. The checks
        // below want outside.txt as it was and the link gone from the folder.
        QVERIFY(QFile::link(folder.filePath("outside.txt"), folder.filePath("game/GLOBAL/.tavrix-part")));

        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.error.isEmpty());
        // Folder entries do not count: readme.txt, attributes.bin, track.bin, empty.dat and
        // nfsw.exe make five.
        QCOMPARE(result.filesWritten, qint64(5));
        QCOMPARE(result.failure, SafeUnzipResult::Failure::None);
        QCOMPARE(folder.read("game/readme.txt"), QByteArray("new readme"));
        QCOMPARE(folder.read("game/GLOBAL/attributes.bin"), attributes);
        QCOMPARE(folder.read("game/Sound/Music/track.bin"), QByteArray(100000, 'm'));
        QCOMPARE(folder.read("game/keep.txt"), QByteArray("not in the archive"));
        QCOMPARE(folder.read("outside.txt"), QByteArray("outside"));
        QVERIFY(QFileInfo(folder.filePath("game/nfsw.exe")).isExecutable());
        QCOMPARE(contentsOf(folder.filePath("game")),
                 QStringList({"Empty", "GLOBAL", "GLOBAL/attributes.bin", "Sound", "Sound/Music",
                              "Sound/Music/track.bin", "empty.dat", "keep.txt", "nfsw.exe", "readme.txt"}));
    }

    void refusesEntriesThatLeaveTheFolder_data()
    {
        // A row may hold several entries. The test looks for the first one's name in the error, so
        // the entry that must be refused first has to lead the list.
        QTest::addColumn<QList<Entry>>("bad");
        QTest::newRow("symbolic link, then a file through it")
            << QList<Entry>{{"link", "../outside", symlinkMode}, {"link/evil.txt", "evil"}};
        QTest::newRow("symbolic link alone") << QList<Entry>{{"GLOBAL/link", "/etc/passwd", symlinkMode}};
        // Octal 010000 is the type of a named pipe and 0644 its permissions. An entry that is
        // neither file nor folder must be refused by its type, as its name is harmless.
        QTest::newRow("named pipe") << QList<Entry>{{"pipe", {}, 010644}};
        QTest::newRow("parent folder") << QList<Entry>{{"../outside/evil.txt", "evil"}};
        QTest::newRow("parent folder inside the name") << QList<Entry>{{"GLOBAL/../../outside/evil.txt", "evil"}};
        // A backslash is an ordinary character in a Unix file name, yet the entry must be refused
        // there too, so that the same archive is treated alike on each platform.
        QTest::newRow("parent folder with backslashes") << QList<Entry>{{"..\\outside\\evil.txt", "evil"}};
        // The test folder's own path stands for OUTSIDE, so even a faulty unpacker writes nowhere else.
        QTest::newRow("absolute name") << QList<Entry>{{"OUTSIDE/evil.txt", "evil"}};
        QTest::newRow("drive letter") << QList<Entry>{{"C:/outside/evil.txt", "evil"}};
        // "." would land beside the folder, under the folder's own name.
        QTest::newRow("the folder itself") << QList<Entry>{{".", "evil"}};
        QTest::newRow("the folder itself, as a folder") << QList<Entry>{{"./", {}}};
        QTest::newRow("the folder itself, spelled longer") << QList<Entry>{{"./.", "evil"}};
        QTest::newRow("the folder itself, with a backslash") << QList<Entry>{{".\\", "evil"}};
    }
    void refusesEntriesThatLeaveTheFolder()
    {
        QFETCH(QList<Entry>, bad);
        TestFolder folder;
        // Has to come before the entries are put into the archive, and changes bad itself, so the
        // later checks compare with the name that was really written.
        for (Entry &entry : bad)
            entry.name.replace("OUTSIDE", folder.filePath("outside"));
        // Harmless entries come first on purpose: if entries were checked one by one while
        // unpacking, good.txt would already be replaced when the bad one is met.
        QList<Entry> entries{{"good.txt", "good"}, {"GLOBAL/attributes.bin", "attributes"}};
        entries += bad;
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), entries));
        // Reads the archive back to make sure the bad name is stored just as given. If the writer
        // had tidied "./." or "..\\outside\\evil.txt", the row would pass without testing what it
        // claims to.
        QuaZip written(folder.filePath("game.zip"));
        QVERIFY(written.open(QuaZip::mdUnzip));
        QCOMPARE(written.getFileNameList().last(), bad.last().name);
        QDir().mkpath(folder.filePath("game"));
        QDir().mkpath(folder.filePath("outside"));
        folder.write("game/good.txt", "kept");
        // Files beside the folder that a careless unpacker of "." writes or deletes.
        folder.write("game.unpacking", "a player's file");
        folder.write(".tavrix-part", "a player's file");
        // Taken after all preparations and before the run, so any name that appears or vanishes in
        // the whole test folder shows up as a difference.
        const QStringList beside = contentsOf(folder.path());

        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("refused") && result.error.contains(bad.first().name), qPrintable(result.error));
        // Zero, although two good entries precede the bad one: the names and types of all entries
        // have to be checked before the first file is written.
        QCOMPARE(result.filesWritten, qint64(0));
        QCOMPARE(result.failure, SafeUnzipResult::Failure::Archive);
        QCOMPARE(contentsOf(folder.filePath("game")), QStringList({"good.txt"}));
        QCOMPARE(folder.read("game/good.txt"), QByteArray("kept"));
        QCOMPARE(contentsOf(folder.filePath("outside")), QStringList());
        QCOMPARE(contentsOf(folder.path()), beside);
        QCOMPARE(folder.read("game.unpacking"), QByteArray("a player's file"));
        QCOMPARE(folder.read(".tavrix-part"), QByteArray("a player's file"));
    }

#ifndef Q_OS_WIN
    // Links of the file system; QFile::link makes shell shortcuts on Windows.
    void refusesToWriteThroughALinkInTheFolder_data()
    {
        // The link is a path below "game", while linkTarget is relative to the test folder and
        // need not exist.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<QList<Entry>>("bad");
        QTest::newRow("a folder linked to one outside") << "GLOBAL" << "outside" << QList<Entry>{{"GLOBAL/evil.txt", "evil"}};
        QTest::newRow("a linked folder further down")
            << "Sound/Music" << "outside" << QList<Entry>{{"Sound/Music/evil.txt", "evil"}};
        QTest::newRow("a folder entry on a link") << "GLOBAL" << "outside" << QList<Entry>{{"GLOBAL/", {}}};
        QTest::newRow("a folder to be made through a link")
            << "GLOBAL" << "outside" << QList<Entry>{{"GLOBAL/made/evil.txt", "evil"}};
        // Nothing exists at outside/created, so a check that asks whether the path exists would
        // follow the link, find nothing and take the place for free.
        QTest::newRow("a link that leads nowhere yet")
            << "GLOBAL" << "outside/created" << QList<Entry>{{"GLOBAL/evil.txt", "evil"}};
        // Even a link that stays within the game folder is refused; what counts is that a folder
        // on the way is a link, not where it leads.
        QTest::newRow("a link to a folder inside") << "GLOBAL" << "game/Sound" << QList<Entry>{{"GLOBAL/evil.txt", "evil"}};
    }
    void refusesToWriteThroughALinkInTheFolder()
    {
        QFETCH(QString, link);
        QFETCH(QString, linkTarget);
        QFETCH(QList<Entry>, bad);
        TestFolder folder;
        QDir().mkpath(folder.filePath("outside"));
        // Makes "Sound" as a real folder, which the row that links Sound/Music needs as the link's
        // parent and the last row as its target.
        QDir().mkpath(folder.filePath("game/Sound"));
        folder.write("game/good.txt", "kept");
        QVERIFY(QFile::link(folder.filePath(linkTarget), folder.filePath("game/" + link)));
        // good.txt comes before the bad entry and must still read "kept" afterwards, so the search
        // for links has to cover all entries before anything is replaced.
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), QList<Entry>{{"good.txt", "replaced"}} + bad));
        const QStringList before = contentsOf(folder.path());

        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY(!result.ok);
        // The message has to name both the entry and the link that stands in its way; for
        // "Sound/Music/evil.txt" that is the full path of game/Sound/Music.
        QVERIFY2(result.error.startsWith("refused") && result.error.contains(bad.first().name)
                     && result.error.contains("symbolic link " + folder.filePath("game/" + link)),
                 qPrintable(result.error));
        QCOMPARE(result.filesWritten, qint64(0));
        QCOMPARE(result.failure, SafeUnzipResult::Failure::Archive);
        QCOMPARE(contentsOf(folder.path()), before);
        QCOMPARE(folder.read("game/good.txt"), QByteArray("kept"));
        QCOMPARE(contentsOf(folder.filePath("outside")), QStringList());
    }

    // Counterpart to the refusals above: there a folder on the way to the file is a link, here the
    // link sits at the file's own place. Replacing it touches nothing outside, so the run succeeds
    // and outside.txt keeps its content.
    void aLinkInPlaceOfAFileIsReplacedNotFollowed()
    {
        TestFolder folder;
        QDir().mkpath(folder.filePath("game"));
        folder.write("outside.txt", "not the game's");
        QVERIFY(QFile::link(folder.filePath("outside.txt"), folder.filePath("game/readme.txt")));
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), {{"readme.txt", "new readme"}}));

        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(!QFileInfo(folder.filePath("game/readme.txt")).isSymLink());
        QCOMPARE(folder.read("game/readme.txt"), QByteArray("new readme"));
        QCOMPARE(folder.read("outside.txt"), QByteArray("not the game's"));
    }

    void modesGoThroughTheUmask_data()
    {
        // The expected modes follow one rule: take the entry's permissions, add write for the
        // owner, then remove what the umask forbids as well as write for group and others. So 0444
        // under 022 becomes 0644, and 0775 under 002 would be 0775 but ends as 0755. An entry
        // without a mode counts as 0666, which gives 0644 under 002 and 0600 under 077.
        QTest::addColumn<quint32>("entryMode");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("mode");
        QTest::newRow("0777 under 022") << quint32(0100777) << 022 << 0755;
        QTest::newRow("0666 under 022") << quint32(0100666) << 022 << 0644;
        QTest::newRow("0777 under 077") << quint32(0100777) << 077 << 0700;
        QTest::newRow("0775 under 002: never group-writable") << quint32(0100775) << 002 << 0755;
        QTest::newRow("0770 under 027") << quint32(0100770) << 027 << 0750;
        QTest::newRow("read-only stays writable for its owner") << quint32(0100444) << 022 << 0644;
        QTest::newRow("set-user-ID dropped") << quint32(0104755) << 022 << 0755;
        QTest::newRow("no mode under 002") << quint32(0) << 002 << 0644;
        QTest::newRow("no mode under 077") << quint32(0) << 077 << 0600;
    }
    void modesGoThroughTheUmask()
    {
        QFETCH(quint32, entryMode);
        QFETCH(int, umask);
        QFETCH(int, mode);
        TestFolder folder;
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), {{"nfsw.exe", "program", entryMode}}));
        QDir().mkpath(folder.filePath("game"));
        // The umask belongs to the whole process, so it is changed just around the call and put
        // back before the first check. A failing QVERIFY2 returns at once and would otherwise
        // leave the odd umask to the tests that follow. The leading :: is needed because the local
        // variable hides the function.
        const mode_t previous = ::umask(mode_t(umask));
        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        ::umask(previous);
        QVERIFY2(result.ok, qPrintable(result.error));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(folder.filePath("game/nfsw.exe")).constData(), &status), 0);
        // Masking with 07777 drops the file type but keeps the set-user-ID, set-group-ID and
        // sticky bits, so a set-user-ID bit that survived would show. The values are compared as
        // octal text to make a failure read 755 instead of 493.
        QCOMPARE(QString::number(status.st_mode & 07777, 8), QString::number(mode, 8));
    }

    void longestNamesAreReplaced_data()
    {
        // Common file systems allow 255 bytes in a name. A temporary name made by adding a suffix
        // to the entry's name would exceed that for the longest row, so these lengths show that
        // replacing a file does not depend on such room.
        QTest::addColumn<int>("length");
        QTest::newRow("240 bytes") << 240;
        QTest::newRow("245 bytes") << 245;
        QTest::newRow("255 bytes") << 255;
    }
    void longestNamesAreReplaced()
    {
        QFETCH(int, length);
        TestFolder folder;
        // ".bin" takes four of the bytes: for 240 that leaves 236 times "n".
        const QString name = QString(length - 4, 'n') + ".bin";
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), {{"GLOBAL/" + name, "new"}}));
        QDir().mkpath(folder.filePath("game/GLOBAL"));
        folder.write("game/GLOBAL/" + name, "old");
        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(folder.read("game/GLOBAL/" + name), QByteArray("new"));
        // Also shows that no temporary file stays behind next to the replaced one.
        QCOMPARE(contentsOf(folder.filePath("game")), QStringList({"GLOBAL", "GLOBAL/" + name}));
    }

    void fullDiskSaysHowMuchIsMissing()
    {
        TestFolder folder;
        // Three times the size of the disk below, and stored without compression, so the archive
        // itself tells a size that cannot fit.
        const QByteArray big = randomBytes(3 * 1024 * 1024);
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), {{"small.txt", "small"}, {"big.bin", big, 0, 0}, {"later.txt", "later"}}));
        // Set up before old big is written, so that this file lies on the small disk; game.zip
        // stays outside it and takes none of its room. Being declared after folder, disk is
        // destroyed before it.
        const DiskOfItsOwn disk(folder.filePath("game"), 1024 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        folder.write("game/big.bin", "old big");

        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("big.bin") && result.error.contains("does not fit on the disk"), qPrintable(result.error));
        // 3 MiB on a disk of 1 MiB lack about 2 MiB. The 64 KiB of slack allow for a file system
        // whose free space differs from its nominal size, and the upper bound holds because no
        // more than the whole file can be missing.
        QVERIFY(result.spaceShortfall >= 2 * 1024 * 1024 - 64 * 1024);
        QVERIFY(result.spaceShortfall <= big.size());
        QCOMPARE(result.failure, SafeUnzipResult::Failure::Room);
        // The archive's own directory tells it before anything is written.
        QCOMPARE(result.filesWritten, qint64(0));
        QCOMPARE(folder.read("game/big.bin"), QByteArray("old big"));
        QCOMPARE(contentsOf(folder.filePath("game")), QStringList({"big.bin"}));
    }

    // The entry "GLOBAL" is a file where a folder already stands, so the run fails for a reason
    // that has nothing to do with room, and the shortfall must stay 0.
    void otherFailuresAreNoFullDisk()
    {
        TestFolder folder;
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), {{"a.txt", "new a"}, {"GLOBAL", "a file"}}));
        QDir().mkpath(folder.filePath("game/GLOBAL"));
        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY(!result.ok);
        QCOMPARE(result.spaceShortfall, qint64(0));
    }

    // On a disk of 1 MiB: whatever the directory tells, nothing past what it tells is written,
    // and a directory that tells more than its data can hold is refused, not blamed on the disk.
    void lyingDirectoryWritesNothingPastIt_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("compressed");
        QTest::addColumn<qint64>("uncompressed");
        QTest::addColumn<QString>("error");
        // Both sizes agree here, so comparing them with each other finds nothing; the claim of
        // nearly 2 GiB fails against the length of the archive.
        QTest::newRow("stored, far more than the archive holds")
            << 0 << randomBytes(100) << qint64(0x7fffffff) << qint64(0x7fffffff) << "more bytes than the archive holds";
        // The compressed size stays at the true 100 bytes. Stored data is as long unpacked as
        // packed, so the two sizes contradict each other.
        QTest::newRow("stored, more than its bytes")
            << 0 << randomBytes(100) << qint64(-1) << qint64(0x7fffffff) << "its stored bytes do not have";
        // Deflate can expand data to roughly 1032 times its size at best, so around 100 bytes give
        // about 100 KB and never the nearly 4 GiB claimed here.
        QTest::newRow("deflated, more than its bytes can hold")
            << 8 << randomBytes(100) << qint64(-1) << qint64(0xf0000000) << "its compressed bytes cannot hold";
        // The sizes look plausible before unpacking: 20 MiB of zeros shrink to some 20 KB, and
        // 1000 bytes are claimed. The mismatch shows while inflating, and writing all that comes
        // out would fill the 1 MiB disk.
        QTest::newRow("deflated, far less than it holds")
            << 8 << QByteArray(20 * 1024 * 1024, '\0') << qint64(-1) << qint64(1000) << "damaged";
    }
    void lyingDirectoryWritesNothingPastIt()
    {
        QFETCH(int, method);
        QFETCH(QByteArray, content);
        QFETCH(qint64, compressed);
        QFETCH(qint64, uncompressed);
        QFETCH(QString, error);
        TestFolder folder;
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), {{"readme.txt", "readme"}, {"nfsw.exe", content, 0, method}}));
        QByteArray archive = folder.read("game.zip");
        // Done on the finished archive, because the writer records the true sizes.
        tellSizes(archive, "nfsw.exe", compressed, uncompressed);
        folder.write("game.zip", archive);
        const DiskOfItsOwn disk(folder.filePath("game"), 1024 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");

        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("nfsw.exe") && result.error.contains(error), qPrintable(result.error));
        QCOMPARE(result.failure, SafeUnzipResult::Failure::Archive);
        // The claimed sizes exceed the disk in three of the rows, so a check for room that came
        // before the checks of the archive would report a shortfall here.
        QCOMPARE(result.spaceShortfall, qint64(0));
        // readme.txt is sound and comes first, yet it may not remain either.
        QCOMPARE(contentsOf(folder.filePath("game")), QStringList());
    }
#endif

    // Files and folders that were not there before a failed run are gone again; those that
    // were stay, replaced ones with the archive's version.
    void failureRemovesWhatThisRunCreated()
    {
        TestFolder folder;
        // The order matters: old.txt, new.txt, top.txt and inner.txt are written before bad.bin
        // fails, and later.txt is never reached. bad.bin is stored, so its sizes and structure
        // still look right and the damage shows in the checksum once its data is read.
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), {{"old.txt", "new old"},
                                                                {"Fresh/Deep/new.txt", "new"},
                                                                {"top.txt", "top"},
                                                                {"Existing/inner.txt", "inner"},
                                                                {"Empty/", {}},
                                                                {"bad.bin", randomBytes(200000), 0, 0},
                                                                {"later.txt", "later"}}));
        QByteArray archive = folder.read("game.zip");
        damageEntry(archive, "bad.bin");
        folder.write("game.zip", archive);
        QDir().mkpath(folder.filePath("game/Existing"));
        folder.write("game/old.txt", "old");
        folder.write("game/Existing/before.txt", "before");

        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("bad.bin"), qPrintable(result.error));
        QCOMPARE(result.failure, SafeUnzipResult::Failure::Archive);
        // Counts the four files written before the failure, including the three that are removed
        // again afterwards.
        QCOMPARE(result.filesWritten, qint64(4));
        // Fresh with its subfolder, Empty, top.txt and inner.txt are gone. Existing stays since it
        // was there before, and old.txt stays with its new content, as the old one is not
        // restored.
        QCOMPARE(contentsOf(folder.filePath("game")), QStringList({"Existing", "Existing/before.txt", "old.txt"}));
        QCOMPARE(folder.read("game/old.txt"), QByteArray("new old"));
        QCOMPARE(folder.read("game/Existing/before.txt"), QByteArray("before"));
    }

    void entryWithoutANameWritesNothing()
    {
        TestFolder folder;
        // The nameless entry comes second, so the zero in filesWritten shows that it is found
        // before good.txt is written.
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), {{"good.txt", "good"}, {"", "evil"}}));
        QDir().mkpath(folder.filePath("game"));
        const QStringList before = contentsOf(folder.path());
        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY(!result.ok);
        QVERIFY2(!result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.filesWritten, qint64(0));
        QCOMPARE(result.failure, SafeUnzipResult::Failure::Archive);
        QCOMPARE(contentsOf(folder.path()), before);
    }

    void damagedEntryLeavesTheFilesNotYetReplaced_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("stored: checksum differs") << 0;
        QTest::newRow("deflated: data broken") << 8;
    }
    void damagedEntryLeavesTheFilesNotYetReplaced()
    {
        QFETCH(int, method);
        TestFolder folder;
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"),
                            {{"a.txt", "new a"}, {"b.bin", randomBytes(200000), 0, method}, {"c.txt", "new c"}}));
        QByteArray archive = folder.read("game.zip");
        // 5 is the length of "b.bin". If the name were not found, indexOf would give -1 and data
        // 4, which the next check catches before any byte is flipped.
        const int data = archive.indexOf("b.bin") + 5;
        QVERIFY(data > 5);
        for (int offset = 1000; offset < 1100; ++offset)
            archive[data + offset] = char(archive[data + offset] ^ 0x5A);
        folder.write("game.zip", archive);
        QDir().mkpath(folder.filePath("game"));
        folder.write("game/a.txt", "old a");
        folder.write("game/b.bin", "old b");
        folder.write("game/c.txt", "old c");

        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("b.bin") && result.error.contains("damaged"), qPrintable(result.error));
        // An entry replaces its file after its whole data has proved right: a.txt is already new,
        // b.bin keeps its old content instead of half a new one, and c.txt is not reached because
        // the run ends at the first failure.
        QCOMPARE(folder.read("game/a.txt"), QByteArray("new a"));
        QCOMPARE(folder.read("game/b.bin"), QByteArray("old b"));
        QCOMPARE(folder.read("game/c.txt"), QByteArray("old c"));
        QCOMPARE(contentsOf(folder.filePath("game")), QStringList({"a.txt", "b.bin", "c.txt"}));
    }

    void fileInPlaceOfAFolderFailsCleanly()
    {
        TestFolder folder;
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), {{"a.txt", "new a"}, {"GLOBAL", "a file"}}));
        QDir().mkpath(folder.filePath("game/GLOBAL"));
        folder.write("game/GLOBAL/attributes.bin", "attributes");

        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("GLOBAL"), qPrintable(result.error));
        // a.txt was written and still counts, though it is removed again by the time the call
        // returns.
        QCOMPARE(result.filesWritten, qint64(1));
        // The archive itself is fine; what stands in the folder does not match it, hence Folder
        // and not Archive.
        QCOMPARE(result.failure, SafeUnzipResult::Failure::Folder);
        QCOMPARE(folder.read("game/GLOBAL/attributes.bin"), QByteArray("attributes"));
        // The file this run created is gone again.
        QCOMPARE(contentsOf(folder.filePath("game")), QStringList({"GLOBAL", "GLOBAL/attributes.bin"}));
    }

    void unreadableArchiveWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("archive");
        // Tells a missing archive from an empty one, since both rows carry no bytes.
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("an error page") << QByteArray("<html><body>502 Bad Gateway</body></html>") << true;
        QTest::newRow("cut in half") << QByteArray("half") << true;
    }
    void unreadableArchiveWritesNothing()
    {
        QFETCH(QByteArray, archive);
        QFETCH(bool, exists);
        TestFolder folder;
        // "half" is a marker, not content. The 50000 random bytes barely compress, so the first
        // 30000 bytes of the archive end within a.txt, and the directory at the end of the file is
        // lost.
        if (archive == "half") {
            QVERIFY(ZipArchive::make(folder.filePath("whole.zip"), {{"a.txt", randomBytes(50000)}, {"b.txt", "b"}}));
            archive = folder.read("whole.zip").left(30000);
        }
        if (exists)
            folder.write("game.zip", archive);
        QDir().mkpath(folder.filePath("game"));

        const SafeUnzipResult result = safeUnzip(folder.filePath("game.zip"), folder.filePath("game"));
        QVERIFY(!result.ok);
        // With no entry to blame, the message has to name the archive's own path.
        QVERIFY2(result.error.contains(folder.filePath("game.zip")), qPrintable(result.error));
        QCOMPARE(contentsOf(folder.filePath("game")), QStringList());
    }
};

// Provides a main with a QCoreApplication, so the tests run without a display. The .moc file has
// to be included after the class because the class with Q_OBJECT is declared in a source file
// instead of a header.
QTEST_GUILESS_MAIN(TestSafeUnzip)
#include "test_safeunzip.moc"
