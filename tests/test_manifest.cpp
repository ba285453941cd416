#include "aes128ecb.h"
#include "diskofitsown.h"
#include "localdata.h"
#include "manifesttool.h"
#include "scripteddesktop.h"
#include "testfolder.h"

#include <QDir>
#include <QtTest>

#include <openssl/evp.h>

namespace {

const QByteArray testKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

// Encrypts whole blocks as a manifest producer does; the decoder under test never uses it.
QByteArray encryptBlocks(const QByteArray &plaintext, const QByteArray &key = testKey)
{
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    QByteArray out(plaintext.size(), '\0');
    int written = 0;
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(out.data()), &written,
                      reinterpret_cast<const unsigned char *>(plaintext.constData()), plaintext.size());
    EVP_CIPHER_CTX_free(context);
    return out;
}

QByteArray zeroPadded(const QByteArray &text)
{
    return text + QByteArray((16 - text.size() % 16) % 16, '\0');
}

QByteArray field(const QByteArray &payload)
{
    return QByteArray(1, char(payload.size() >> 8)) + char(payload.size() & 0xFF) + payload;
}

struct Record
{
    QString directory, fileName, downloadPath, strictFlag, checksum;
};

} // namespace

class TestManifest : public QObject
{
    Q_OBJECT

    TestFolder *folder = nullptr;
    ScriptedDesktop desktop;
    LocalData *data = nullptr;

    QList<Record> readRecords(const QByteArray &manifest, QString &fileCount)
    {
        int cursor = 0;
        QByteArray key;
        if (!data->readManifestHeader(manifest, cursor, fileCount, key))
            return {};
        QList<Record> records;
        QStringList fields;
        bool end = false;
        while (true) {
            const QString text = data->readManifestField(manifest, key, cursor, end);
            if (end)
                return records;
            fields.append(text);
            if (fields.size() >= 5 && text.isEmpty()) {
                records.append({fields[0], fields[1], fields[2], fields[3], fields.size() > 5 ? fields[fields.size() - 2] : QString()});
                fields.clear();
            }
        }
    }

    QByteArray builtManifest(const QStringList &options = {})
    {
        const QString output = folder->filePath("manifest.bin");
        const QString errors = buildManifest(folder->filePath("served"), output, options);
        if (!errors.isEmpty())
            qWarning() << errors;
        return folder->read("manifest.bin");
    }

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void init()
    {
        folder = new TestFolder;
        data = new LocalData(&desktop);
    }

    void cleanup()
    {
        delete data;
        delete folder;
    }

    void aesDecryptsTheStandardVector()
    {
        // The example of the AES standard (FIPS-197, appendix C.1).
        const QByteArray ciphertext = QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
        QCOMPARE(aes128EcbDecrypt(ciphertext, testKey).toHex(), QByteArray("00112233445566778899aabbccddeeff"));
        QCOMPARE(aes128EcbDecrypt(ciphertext + ciphertext, testKey).toHex(),
                 QByteArray("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));
        QVERIFY(aes128EcbDecrypt(ciphertext, testKey.left(15)).isEmpty());
        // A trailing partial block is left out, never read past.
        QCOMPARE(aes128EcbDecrypt(ciphertext + "abc", testKey).size(), 16);
    }

    void takeBytesStopsAtTheEnd()
    {
        const QByteArray bytes("abcdef");
        int cursor = 1;
        QCOMPARE(data->takeBytes(bytes, cursor, 3), QByteArray("bcd"));
        QCOMPARE(cursor, 4);
        QCOMPARE(data->takeBytes(bytes, cursor, 10), QByteArray("ef"));
        QCOMPARE(cursor, 6);
        QCOMPARE(data->takeBytes(bytes, cursor, 1), QByteArray());
        QCOMPARE(cursor, 6);
        cursor = 0;
        QCOMPARE(data->takeBytes(bytes, cursor, 0), QByteArray());
        QCOMPARE(data->takeBytes(bytes, cursor, -4), QByteArray());
        QCOMPARE(cursor, 0);
        cursor = -3;
        QCOMPARE(data->takeBytes(bytes, cursor, 2), QByteArray());
        QCOMPARE(cursor, -3);
    }

    void fieldLengthIsBigEndian()
    {
        QCOMPARE(data->readFieldLength(QByteArray::fromHex("0100")), 256);
        QCOMPARE(data->readFieldLength(QByteArray::fromHex("0001")), 1);
        QCOMPARE(data->readFieldLength(QByteArray::fromHex("ffff")), 65535);
        QCOMPARE(data->readFieldLength(QByteArray::fromHex("80")), 0);
        QCOMPARE(data->readFieldLength(QByteArray()), 0);
    }

    void readsOneField_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("end");

        const QByteArray twenty("Sound/Cars/engine_01");
        QTest::newRow("length 0") << QByteArray::fromHex("0000ff") << QString() << 2 << false;
        QTest::newRow("plain zero byte") << QByteArray::fromHex("000100ff") << QString() << 3 << false;
        QTest::newRow("plain letter") << QByteArray::fromHex("000141") << "A" << 3 << false;
        QTest::newRow("plain byte is not filtered") << QByteArray::fromHex("000109") << "\t" << 3 << false;
        QTest::newRow("plain invalid byte") << QByteArray::fromHex("000180") << QString(QChar(0xFFFD)) << 3 << false;
        QTest::newRow("length 01 00 is 256")
            << field(encryptBlocks(QByteArray(256, 'x'))) << QString(256, 'x') << 258 << false;
        QTest::newRow("20 characters and 12 zeros")
            << field(encryptBlocks(twenty + QByteArray(12, '\0'))) + "tail" << QString(twenty) << 34 << false;
        QTest::newRow("tab and line break dropped")
            << field(encryptBlocks(zeroPadded("GLOBAL\t/\nfile\r.bin"))) << "GLOBAL/file.bin" << 34 << false;
        QTest::newRow("0x80 gives U+FFFD")
            << field(encryptBlocks(zeroPadded("abc\x80"))) << QString("abc") + QChar(0xFFFD) << 18 << false;
        QTest::newRow("text after the first zero is ignored")
            << field(encryptBlocks(zeroPadded(QByteArray("ok\0hidden", 9)))) << "ok" << 18 << false;
        QTest::newRow("control-byte padding dropped by the filter")
            << field(encryptBlocks(QByteArray("true") + QByteArray(12, '\x0c'))) << "true" << 18 << false;
        QTest::newRow("printable filter by code point")
            << field(encryptBlocks(zeroPadded(QString::fromUtf8("Ü😀·\u200B\uE000\u0378\u0085x").toUtf8())))
            << QString::fromUtf8("Ü😀·x") << 34 << false;
        QTest::newRow("no whole block") << QByteArray::fromHex("000561626364650000") << QString() << 7 << false;
        QTest::newRow("trailing partial block")
            << field(encryptBlocks(zeroPadded("nfsw.exe")) + "junk") << "nfsw.exe" << 22 << false;
        // A field cut short is where the manifest that arrived ends, whatever its fragment holds.
        QTest::newRow("declared length past the end")
            << QByteArray::fromHex("0030") + encryptBlocks(zeroPadded("GLOBAL/")) << QString() << 18 << true;
        QTest::newRow("cut one byte short")
            << field(encryptBlocks(zeroPadded("GLOBAL/"))).chopped(1) << QString() << 17 << true;
        QTest::newRow("plain field without its byte") << QByteArray::fromHex("0001") << QString() << 2 << true;
        QTest::newRow("cut inside a partial block")
            << QByteArray::fromHex("0024") + encryptBlocks(zeroPadded("true")) + "ab" << QString() << 20 << true;
        QTest::newRow("one byte left") << QByteArray::fromHex("00") << QString() << 1 << true;
        QTest::newRow("nothing left") << QByteArray() << QString() << 0 << true;
    }
    void readsOneField()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(bool, end);
        int position = 0;
        bool ended = false;
        QCOMPARE(data->readManifestField(bytes, testKey, position, ended), text);
        QCOMPARE(position, cursor);
        QCOMPARE(ended, end);
    }

    void streamEndsAfterTheLastField()
    {
        const QByteArray bytes = QByteArray::fromHex("000141") + field(encryptBlocks(zeroPadded("x"))) + QByteArray::fromHex("00");
        int cursor = 0;
        bool end = false;
        QCOMPARE(data->readManifestField(bytes, testKey, cursor, end), QString("A"));
        QCOMPARE(data->readManifestField(bytes, testKey, cursor, end), QString("x"));
        QVERIFY(!end);
        QCOMPARE(data->readManifestField(bytes, testKey, cursor, end), QString());
        QVERIFY(end);
        QCOMPARE(cursor, bytes.size());
        // The flag stays set and nothing more is read.
        QCOMPARE(data->readManifestField(bytes, testKey, cursor, end), QString());
        QVERIFY(end);
        QCOMPARE(cursor, bytes.size());
    }

    void headerOfABuiltManifest()
    {
        QDir().mkpath(folder->filePath("served"));
        folder->write("served/nfsw.exe", "game");
        const QByteArray manifest = builtManifest();
        int cursor = 0;
        QString fileCount;
        QByteArray key;
        QVERIFY(data->readManifestHeader(manifest, cursor, fileCount, key));
        QCOMPARE(fileCount, QString("1"));
        QCOMPARE(key.size(), 16);
        QCOMPARE(cursor, 48 + 3 + 1);
        QCOMPARE(manifest.mid(4, 14), data->manifestSignature);
    }

    void everyDamagedHeaderIsRefused_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("replacement");
        QTest::newRow("magic") << 0 << QByteArray("X");
        QTest::newRow("signature first byte") << 4 << QByteArray("t");
        QTest::newRow("signature last byte") << 17 << QByteArray("2");
        QTest::newRow("version 2.3") << 20 << QByteArray("3");
        QTest::newRow("version without its end") << 21 << QByteArray("2");
    }
    void everyDamagedHeaderIsRefused()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, replacement);
        QDir().mkpath(folder->filePath("served"));
        QByteArray manifest = builtManifest();
        QVERIFY(manifest.size() > 48);
        manifest.replace(offset, replacement.size(), replacement);
        int cursor = 0;
        QString fileCount;
        QByteArray key;
        QVERIFY(!data->readManifestHeader(manifest, cursor, fileCount, key));
    }

    void everyTruncatedHeaderIsRefused()
    {
        QDir().mkpath(folder->filePath("served"));
        folder->write("served/a.bin", "a");
        const QByteArray manifest = builtManifest();
        const int headerSize = 48 + 3 + 1;
        for (int size = 0; size < headerSize; ++size) {
            int cursor = 0;
            QString fileCount;
            QByteArray key;
            QVERIFY2(!data->readManifestHeader(manifest.left(size), cursor, fileCount, key), qPrintable(QString::number(size)));
            QVERIFY(cursor <= size);
        }
        int cursor = 0;
        QString fileCount;
        QByteArray key;
        QVERIFY(data->readManifestHeader(manifest.left(headerSize), cursor, fileCount, key));
    }

    void fileCountThatIsNotANumberCountsAsZero()
    {
        QDir().mkpath(folder->filePath("served"));
        QByteArray manifest = builtManifest();
        manifest.replace(22, 1, "x");
        int cursor = 0;
        QString fileCount;
        QByteArray key;
        QVERIFY(data->readManifestHeader(manifest, cursor, fileCount, key));
        QCOMPARE(fileCount, QString("0"));
    }

    void builderOutputReadsBack()
    {
        QDir().mkpath(folder->filePath("served/GLOBAL"));
        QDir().mkpath(folder->filePath("served/Сохранения"));
        QDir().mkpath(folder->filePath("served/sound"));
        folder->write("served/nfsw.exe", "the game");
        folder->write("served/GLOBAL/attributes.bin", "attributes");
        folder->write("served/Сохранения/файл с пробелом.txt", "saved");
        folder->write("served/sound/#50%.bin", QByteArray(70000, 's'));
        const QByteArray manifest = builtManifest({"--non-strict", "nfsw.exe", "--delete", "old/obsolete.dll", "--delete", "gone.txt"});

        QString fileCount;
        const QList<Record> records = readRecords(manifest, fileCount);
        QCOMPARE(fileCount, QString("6"));
        QCOMPARE(records.size(), 6);
        const auto md5 = [](const QByteArray &content) {
            return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
        };
        const QList<Record> expected = {
            {"old/", "obsolete.dll", "", "false", ""},
            {"", "gone.txt", "", "false", ""},
            {"GLOBAL/", "attributes.bin", "GLOBAL/attributes.bin", "true", md5("attributes")},
            {"", "nfsw.exe", "nfsw.exe", "false", md5("the game")},
            {"sound/", "#50%.bin", "sound/%2350%25.bin", "true", md5(QByteArray(70000, 's'))},
            {"Сохранения/", "файл с пробелом.txt",
             "%D0%A1%D0%BE%D1%85%D1%80%D0%B0%D0%BD%D0%B5%D0%BD%D0%B8%D1%8F/"
             "%D1%84%D0%B0%D0%B9%D0%BB%20%D1%81%20%D0%BF%D1%80%D0%BE%D0%B1%D0%B5%D0%BB%D0%BE%D0%BC.txt",
             "true", md5("saved")},
        };
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(records[i].directory, expected[i].directory);
            QCOMPARE(records[i].fileName, expected[i].fileName);
            QCOMPARE(records[i].downloadPath, expected[i].downloadPath);
            QCOMPARE(records[i].strictFlag, expected[i].strictFlag);
            QCOMPARE(records[i].checksum, expected[i].checksum);
        }
    }

    void builderTakesAFreshKeyEachTime()
    {
        QDir().mkpath(folder->filePath("served"));
        folder->write("served/nfsw.exe", "the game");
        const QByteArray first = builtManifest();
        const QByteArray second = builtManifest();
        QCOMPARE(first.size(), second.size());
        QVERIFY(first.mid(25 + 3 + 1, 16) != second.mid(25 + 3 + 1, 16));
        QVERIFY(first.mid(48 + 4) != second.mid(48 + 4));
        QString count;
        QCOMPARE(readRecords(first, count).value(0).fileName, QString("nfsw.exe"));
        QCOMPARE(readRecords(second, count).value(0).fileName, QString("nfsw.exe"));
    }

    void builderTakesRelativePaths()
    {
        QDir().mkpath(folder->filePath("served/GLOBAL"));
        folder->write("served/GLOBAL/FE_ATTRIB.bin", "attributes");
        QCOMPARE(buildManifest("served", "manifest.bin", {"--non-strict", "GLOBAL/FE_ATTRIB.bin"}), QString());
        QString count;
        const QList<Record> records = readRecords(folder->read("manifest.bin"), count);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].directory, QString("GLOBAL/"));
        QCOMPARE(records[0].downloadPath, QString("GLOBAL/FE_ATTRIB.bin"));
        QCOMPARE(records[0].strictFlag, QString("false"));
    }

    void builderLeavesItsOwnOutputOut()
    {
        QDir().mkpath(folder->filePath("served"));
        folder->write("served/nfsw.exe", "the game");
        folder->write("served/manifest.bin", "an old manifest");
        QCOMPARE(buildManifest(folder->filePath("served"), folder->filePath("served/manifest.bin")), QString());
        QString count;
        const QList<Record> records = readRecords(folder->read("served/manifest.bin"), count);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].fileName, QString("nfsw.exe"));
    }

    void builderRefusesWhatItCannotWrite_data()
    {
        QTest::addColumn<QString>("badFile");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("error");
        QTest::newRow("control character in a name") << "served/bad\tname.bin" << QStringList() << "bad\tname.bin";
        QTest::newRow("format character in a name") << QString::fromUtf8("served/zero\u200Bwidth.bin") << QStringList()
                                                    << "cannot be named";
        QTest::newRow("non-strict file missing") << "" << QStringList{"--non-strict", "nothere.bin"} << "nothere.bin";
        QTest::newRow("deletion with a line break") << "" << QStringList{"--delete", "a\nb"} << "--delete";
    }
    void builderRefusesWhatItCannotWrite()
    {
        QFETCH(QString, badFile);
        QFETCH(QStringList, options);
        QFETCH(QString, error);
        QDir().mkpath(folder->filePath("served"));
        folder->write("served/nfsw.exe", "the game");
        if (!badFile.isEmpty()) {
            folder->write(badFile, "x");
            if (!QFile::exists(folder->filePath(badFile)))
                QSKIP("this file system refuses such a name itself");
        }
        const ManifestToolRun run
            = runManifestTool(options + QStringList{folder->filePath("served"), folder->filePath("manifest.bin")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(error), qPrintable(run.errors));
        QVERIFY(!QFile::exists(folder->filePath("manifest.bin")));
    }

    void builderNeedsAFolder()
    {
        const ManifestToolRun run = runManifestTool({folder->filePath("none"), folder->filePath("manifest.bin")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains("is not a folder"), qPrintable(run.errors));
        QVERIFY(!QFile::exists(folder->filePath("manifest.bin")));
    }

    void builderWarnsOfDeletionsOutsideTheFolder()
    {
        QDir().mkpath(folder->filePath("served"));
        const ManifestToolRun run = runManifestTool(
            {"--delete", "../escape.txt", folder->filePath("served"), folder->filePath("manifest.bin")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.errors.contains("warning: --delete '../escape.txt' leaves the game folder"), qPrintable(run.errors));
        QString count;
        QCOMPARE(readRecords(folder->read("manifest.bin"), count).value(0).directory, QString("../"));
    }

    void fullDiskKeepsTheOldManifest()
    {
        const QString disk = folder->filePath("disk");
        const DiskOfItsOwn mounted(disk, 64 * 1024);
        if (!mounted.mounted)
            QSKIP("no small file system can be mounted here");
        QDir().mkpath(folder->filePath("served"));
        folder->write("served/nfsw.exe", "the game");
        const QStringList arguments{folder->filePath("served"), disk + "/manifest.bin"};
        QCOMPARE(runManifestTool(arguments).exitCode, 0);
        const QByteArray old = folder->read("disk/manifest.bin");
        // More than a page of the disk, less than Qt's write buffer: the failure shows only
        // when the last bytes are written out.
        for (int file = 0; file < 60; ++file)
            folder->write(QString("served/file%1.bin").arg(file), "more of the game");
        mounted.fill();

        const ManifestToolRun run = runManifestTool(arguments);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains("No space left on device"), qPrintable(run.errors));
        QCOMPARE(folder->read("disk/manifest.bin"), old);
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "manifest.bin"}));
    }
};

QTEST_GUILESS_MAIN(TestManifest)
#include "test_manifest.moc"
