/*
 * Checks three file helpers: cutting a path down to its directory, hashing a file with MD5 and
 * telling a regular file from a folder. The last two are called with relative names, so the
 * current directory has to be the TestFolder's while it lives.
 */
#include "fileutil.h"
#include "testfolder.h"

#include <QDir>
#include <QtTest>

class TestFileUtil : public QObject
{
    Q_OBJECT

private slots:
    void directoryOfKeepsTheLastSlash_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("game executable") << "/games/NFSW/nfsw.exe" << "/games/NFSW/";
        QTest::newRow("windows drive") << "C:/Games/nfsw.exe" << "C:/Games/";
        QTest::newRow("trailing slash") << "/games/NFSW/" << "/games/NFSW/";
        // With no slash nothing is cut, so a result does not always end in one.
        QTest::newRow("no slash") << "nfsw.exe" << "nfsw.exe";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("root file") << "/nfsw.exe" << "/";
    }
    void directoryOfKeepsTheLastSlash()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(directoryOf(path), expected);
    }

    void fileMd5StreamsWholeFiles()
    {
        TestFolder folder;
        folder.write("empty.bin", QByteArray());
        folder.write("abc.txt", "abc");
        // 5242897 bytes is an odd size, so a reader working in even-sized blocks must also hash a
        // short last one.
        QByteArray large(5 * 1024 * 1024 + 17, 'x');
        folder.write("large.bin", large);
        QCOMPARE(fileMd5("empty.bin"), QString("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(fileMd5("abc.txt"), QString("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(fileMd5("large.bin"),
                 QString::fromLatin1(QCryptographicHash::hash(large, QCryptographicHash::Md5).toHex()));
        // Failure gives an empty string, which an empty file's real hash above never equals.
        QVERIFY(fileMd5("missing.bin").isEmpty());
        QDir().mkdir("folder");
        QVERIFY(fileMd5("folder").isEmpty());
    }

    void isExistingFileWantsARegularFile()
    {
        TestFolder folder;
        folder.write("nfsw.exe", "MZ");
        QDir().mkdir("nfsw-folder.exe");
        QVERIFY(isExistingFile("nfsw.exe"));
        QVERIFY(!isExistingFile("nfsw-folder.exe"));
        QVERIFY(!isExistingFile("missing.exe"));
    }
};

QTEST_GUILESS_MAIN(TestFileUtil)
#include "test_fileutil.moc"
