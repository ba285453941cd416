/*
 * Tests how a zip archive's central directory is found, summed up and read entry by entry. Some
 * cases use archives made by ZipArchive; others build directories and zip64 end records byte by
 * byte, which gives entries of several GiB without a large file and lets single fields be damaged.
 * Locating yields a place (offset, size, entry count), and that slice of bytes with its count goes
 * to the size calculation. The streamed reader works on files instead, and needs restart() before
 * next().
 */
#include "testfolder.h"
#include "ziparchive.h"
#include "zipdirectory.h"
#include "zipentryreader.h"

#include <quazip.h>
#include <QTextCodec>

#include <QtTest>

namespace {

// Appends the low `width` bytes of the value, lowest byte first as zip stores numbers: 0x02014b50
// in 4 bytes becomes 50 4b 01 02. Higher bytes are dropped silently, so the caller picks a width
// that fits.
void put(QByteArray &data, quint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        data.append(char((value >> (8 * i)) & 0xff));
}

// One central directory entry; sizes of 0xffffffff are carried in a zip64 field.
QByteArray entry(const QByteArray &name, quint64 size, const QByteArray &comment = QByteArray())
{
    // A size of exactly 0xffffffff must also go wide, because that value in the 32-bit field is
    // the marker for "see the zip64 field".
    const bool wide = size >= 0xffffffff;
    QByteArray extra;
    if (wide) {
        put(extra, 0x0001, 2);
        // The length counts only the two 8-byte sizes, not the 4 bytes of id and length before
        // them, so the whole field takes 20 bytes.
        put(extra, 16, 2);
        put(extra, size, 8);
        put(extra, size, 8);
    }
    QByteArray record;
    put(record, 0x02014b50, 4);
    put(record, 45, 2);
    put(record, 45, 2);
    put(record, 0, 2);
    put(record, 0, 2);
    put(record, 0, 4);
    put(record, 0, 4);
    put(record, wide ? 0xffffffff : size, 4);
    put(record, wide ? 0xffffffff : size, 4);
    put(record, quint64(name.size()), 2);
    put(record, quint64(extra.size()), 2);
    put(record, quint64(comment.size()), 2);
    put(record, 0, 2);
    put(record, 0, 2);
    put(record, 0, 4);
    // The local header offset is 0 for every entry, where zip64End() puts filler, so these
    // archives can have their directory read but not be unpacked.
    put(record, 0, 4);
    return record + name + extra + comment;
}

// The end of a zip64 archive: `lead` bytes of file data, the directory, the zip64 end record,
// its locator and the end record with a comment.
QByteArray zip64End(int lead, const QByteArray &directory, quint64 entries, const QByteArray &comment)
{
    QByteArray data(lead, 'x');
    data += directory;
    // The locator below needs the position of the zip64 record. It equals the index in `data`,
    // since the built bytes stand for a file from its first byte.
    const quint64 record = quint64(data.size());
    put(data, 0x06064b50, 4);
    // The record's size leaves out its signature and this field: 56 bytes in all, less 12.
    put(data, 44, 8);
    put(data, 45, 2);
    put(data, 45, 2);
    put(data, 0, 4);
    put(data, 0, 4);
    put(data, entries, 8);
    put(data, entries, 8);
    put(data, quint64(directory.size()), 8);
    put(data, quint64(lead), 8);
    put(data, 0x07064b50, 4);
    put(data, 0, 4);
    put(data, record, 8);
    put(data, 1, 4);
    put(data, 0x06054b50, 4);
    put(data, 0, 2);
    put(data, 0, 2);
    // The counts, and below them the directory's size and offset, hold their all-ones markers, so
    // the true values can come only from the zip64 record.
    put(data, 0xffff, 2);
    put(data, 0xffff, 2);
    put(data, 0xffffffff, 4);
    put(data, 0xffffffff, 4);
    put(data, quint64(comment.size()), 2);
    return data + comment;
}

// The LL suffix makes the shift 64-bit; the result, 6442450944, is beyond what a 32-bit size field
// holds.
constexpr qint64 sixGiB = 6LL << 30;

} // namespace

class TestZipDirectory : public QObject
{
    Q_OBJECT

private slots:
    // An archive as an archiver makes it, read from tails of several lengths.
    void archiveTellsItsUnpackedSize_data()
    {
        QTest::addColumn<int>("tailBytes");
        QTest::addColumn<bool>("directoryInTail");
        QTest::newRow("the whole archive") << 1 << true;
        QTest::newRow("the directory and the end") << 400 << true;
        // Four entries of at least 46 bytes each cannot fit in 60 bytes, so the directory must
        // start before this tail.
        QTest::newRow("the end records only") << 60 << false;
    }
    void archiveTellsItsUnpackedSize()
    {
        QFETCH(int, tailBytes);
        QFETCH(bool, directoryInTail);
        TestFolder folder;
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"), {{"Sound/", {}},
                                                               {"one.txt", "1"},
                                                               {"block.bin", QByteArray(4096, 'b'), 0, 0},
                                                               {"GLOBAL/five.bin", QByteArray(5000, 'f')}}));
        const QByteArray archive = folder.read("game.zip");
        // A row value of 1 stands for the whole archive, not for a tail of one byte.
        const qint64 tailOffset = tailBytes == 1 ? 0 : archive.size() - tailBytes;
        const ZipDirectoryPlace place = locateZipDirectory(archive.mid(int(tailOffset)), tailOffset);
        QVERIFY(place.isValid());
        QCOMPARE(place.entries, qint64(4));
        // The place is given in offsets of the whole file, so it can be valid and still lie before
        // the tail. That is why the directory is cut from the full archive below.
        QCOMPARE(place.offset >= tailOffset, directoryInTail);
        // 0, 1, 4096 and 5000 bytes, each in whole blocks.
        QCOMPARE(unpackedSizeOf(archive.mid(int(place.offset), int(place.size)), place.entries), qint64(4096 + 4096 + 8192));
    }

    void zip64ArchiveTellsItsUnpackedSize()
    {
        const QByteArray directory = entry("nfsw.exe", sixGiB) + entry("a.txt", 10, "a comment");
        const QByteArray tail = zip64End(300, directory, 2, "an archive comment");
        const ZipDirectoryPlace place = locateZipDirectory(tail, 0);
        QVERIFY(place.isValid());
        QCOMPARE(place.offset, qint64(300));
        QCOMPARE(place.entries, qint64(2));
        QCOMPARE(unpackedSizeOf(directory, place.entries), sixGiB + 4096);
    }

    // The streamed reader tells each entry as QuaZip itself does, in QuaZip's order.
    void entriesAreReadAsQuaZipReadsThem()
    {
        TestFolder folder;
        QVERIFY(ZipArchive::make(folder.filePath("game.zip"),
                                 {{"Sound/", {}, 040755},
                                  {QString::fromUtf8("Звук/мотор.snd"), "vroom", 0100644},
                                  {"block.bin", QByteArray(70000, 'b'), 0100600, 0},
                                  {"GLOBAL/five.bin", QByteArray(5000, 'f')}}));
        QuaZip zip(folder.filePath("game.zip"));
        QVERIFY(zip.open(QuaZip::mdUnzip));
        // The reader gets QuaZip's own codec, so that names not marked as UTF-8 decode alike in
        // both.
        ZipEntryReader reader(folder.filePath("game.zip"), zip.getFileNameCodec());
        // The second round shows that restart() rewinds a reader that has already run past its
        // last entry.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(reader.restart());
            int count = 0;
            for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++count) {
                QuaZipFileInfo64 expected;
                QVERIFY(zip.getCurrentFileInfo(&expected));
                QuaZipFileInfo64 read;
                QVERIFY(reader.next(read));
                QCOMPARE(read.name, expected.name);
                QCOMPARE(read.flags, expected.flags);
                QCOMPARE(read.method, expected.method);
                QCOMPARE(read.crc, expected.crc);
                QCOMPARE(read.compressedSize, expected.compressedSize);
                QCOMPARE(read.uncompressedSize, expected.uncompressedSize);
                QCOMPARE(read.externalAttr, expected.externalAttr);
                QCOMPARE(read.versionCreated, expected.versionCreated);
            }
            QCOMPARE(count, 4);
            QuaZipFileInfo64 past;
            QVERIFY(!reader.next(past));
        }
    }

    void zip64EntriesAndCodePageNamesAreRead()
    {
        TestFolder folder;
        QTextCodec *dos = QTextCodec::codecForName("IBM 866");
        QVERIFY(dos);
        // entry() writes zero flags, so nothing marks the name as UTF-8 and the codec handed to
        // the reader decides how its bytes are read.
        const QByteArray directory = entry("nfsw.exe", sixGiB) + entry(dos->fromUnicode(QString::fromUtf8("трасса.bin")), 10);
        folder.write("big.zip", zip64End(300, directory, 2, "an archive comment"));
        ZipEntryReader reader(folder.filePath("big.zip"), dos);
        QVERIFY(reader.restart());
        QuaZipFileInfo64 info;
        QVERIFY(reader.next(info));
        QCOMPARE(info.name, QString("nfsw.exe"));
        QCOMPARE(info.uncompressedSize, quint64(sixGiB));
        QCOMPARE(info.compressedSize, quint64(sixGiB));
        QVERIFY(reader.next(info));
        QCOMPARE(info.name, QString::fromUtf8("трасса.bin"));
        QCOMPARE(info.uncompressedSize, quint64(10));
        QVERIFY(!reader.next(info));

        // A directory that ends inside its first entry.
        folder.write("cut.zip", zip64End(300, directory.left(60), 1, QByteArray()));
        // The 60 bytes hold the 46-byte header, the 8-byte name and 6 of the 20 extra bytes. The
        // end records are whole, so restart() succeeds and the failure shows only in next().
        ZipEntryReader cut(folder.filePath("cut.zip"), dos);
        QVERIFY(cut.restart());
        QVERIFY(!cut.next(info));
    }

    void damagedEndsAreRefused_data()
    {
        const QByteArray directory = entry("nfsw.exe", sixGiB);
        const QByteArray sound = zip64End(300, directory, 1, "");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("no end record") << QByteArray(5000, 'x');
        // With no archive comment, the last two bytes are the comment's length; they now claim 255
        // bytes where none follow. The explicit length keeps the zero byte in the array.
        QTest::newRow("a comment longer than the tail") << sound.left(sound.size() - 2) + QByteArray("\xff\x00", 2);
        QTest::newRow("an end record cut short") << sound.left(sound.size() - 3);
        // Skips the 56-byte zip64 record, leaving the locator and the end record.
        QTest::newRow("no zip64 record before it") << sound.mid(300 + directory.size() + 56);
        // The directory has 74 bytes, while 50 entries need at least 2300.
        QTest::newRow("more entries than the directory can hold") << zip64End(300, directory, 50, "");
        QByteArray pastItself = sound;
        // Byte 40 of the zip64 record starts the directory's size. It becomes 65535, which from
        // offset 300 runs far beyond the 472 bytes there are.
        pastItself.replace(300 + directory.size() + 40, 8, QByteArray("\xff\xff\x00\x00\x00\x00\x00\x00", 8));
        QTest::newRow("a directory reaching past the end") << pastItself;
    }
    void damagedEndsAreRefused()
    {
        QFETCH(QByteArray, tail);
        QVERIFY(!locateZipDirectory(tail, 0).isValid());
    }

    void damagedDirectoriesAreRefused_data()
    {
        const QByteArray two = entry("nfsw.exe", sixGiB) + entry("a.txt", 10);
        QTest::addColumn<QByteArray>("directory");
        QTest::addColumn<qint64>("entries");
        QTest::newRow("fewer entries than told") << two << qint64(3);
        QTest::newRow("an entry cut short") << two.left(two.size() - 2) << qint64(2);
        // Bytes 24 to 27 hold the unpacked size; the marker is set there although the entry has no
        // extra field.
        QTest::newRow("a wide size without its field") << entry("a.txt", 10).replace(24, 4, "\xff\xff\xff\xff") << qint64(1);
        QTest::newRow("not an entry") << QByteArray(100, 'x') << qint64(1);
    }
    void damagedDirectoriesAreRefused()
    {
        QFETCH(QByteArray, directory);
        QFETCH(qint64, entries);
        // The result is -1 even when the first entry was sound, never a partial sum.
        QCOMPARE(unpackedSizeOf(directory, entries), qint64(-1));
    }
};

// This main creates a QCoreApplication, so the tests need no display. The .moc include has to stay
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestZipDirectory)
#include "test_zipdirectory.moc"
