#include "filehashjob.h"
#include "hashahead.h"
#include "testfolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

QString md5Of(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// Lets every queued hash finish, so a later change cannot race it.
void settleWorkers()
{
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace

class TestHashAhead : public QObject
{
    Q_OBJECT

private slots:
    void resultAheadIsUsedUntilTheFileIsChanged()
    {
        TestFolder folder;
        const QString path = folder.filePath("a.bin");
        folder.write("a.bin", "one");
        HashAhead hashes;
        hashes.schedule(1, path);
        hashes.schedule(2, path);
        settleWorkers();

        // Written behind the check's back: the result computed ahead still stands,
        // which shows it is really used.
        folder.write("a.bin", "two");
        QCOMPARE(hashes.md5(1, path), md5Of("one"));

        hashes.changing(path);
        folder.write("a.bin", "three");
        QCOMPARE(hashes.md5(2, path), md5Of("three"));
    }

#ifndef Q_OS_WIN
    // QFile::link makes a shell shortcut on Windows, not a link the file system follows.
    void aChangeThroughALinkCountsForTheLinkedFile()
    {
        TestFolder folder;
        const QString target = folder.filePath("real.bin");
        const QString link = folder.filePath("link.bin");
        folder.write("real.bin", "old");
        QVERIFY(QFile::link(target, link));
        HashAhead hashes;
        hashes.schedule(2, link);
        hashes.schedule(3, folder.path() + "/./real.bin");
        settleWorkers();

        hashes.changing(target);
        folder.write("real.bin", "new");
        QCOMPARE(hashes.md5(2, link), md5Of("new"));
        QCOMPARE(hashes.md5(3, folder.path() + "/./real.bin"), md5Of("new"));
    }
#endif

    void deletionAndRewriteBetweenRecords()
    {
        TestFolder folder;
        const QString path = folder.filePath("x.bin");
        folder.write("x.bin", "before");
        HashAhead hashes;
        hashes.schedule(2, path);
        settleWorkers();
        hashes.changing(path);
        QVERIFY(QFile::remove(path));
        QCOMPARE(hashes.md5(2, path), QString());
    }

    void resultsGoToTheirOwnRecordOnly()
    {
        TestFolder folder;
        folder.write("x.bin", "x");
        folder.write("y.bin", "y");
        folder.write("z.bin", "z");
        HashAhead hashes;
        hashes.schedule(1, folder.filePath("x.bin"));
        hashes.schedule(3, folder.filePath("y.bin"));
        settleWorkers();
        // Record 1 asks for another path than was read ahead; record 2 was never queued.
        QCOMPARE(hashes.md5(1, folder.filePath("z.bin")), md5Of("z"));
        QCOMPARE(hashes.md5(2, folder.filePath("x.bin")), md5Of("x"));
        QCOMPARE(hashes.md5(3, folder.filePath("y.bin")), md5Of("y"));
    }

    void onlyRegularFilesAreOpened()
    {
        TestFolder folder;
        QDir().mkpath(folder.filePath("dir"));
        HashAhead hashes;
#ifndef Q_OS_WIN
        // A pipe would block a worker for good if it were opened.
        QCOMPARE(mkfifo(QFile::encodeName(folder.filePath("pipe")).constData(), 0600), 0);
        hashes.schedule(1, folder.filePath("pipe"));
        QCOMPARE(hashes.md5(1, folder.filePath("pipe")), QString());
        QCOMPARE(fileMd5InBackground(folder.filePath("pipe")), QString());
#endif
        QCOMPARE(hashes.md5(2, folder.filePath("dir")), QString());
        QCOMPARE(hashes.md5(3, folder.filePath("missing")), QString());
    }

    void theEventLoopRunsWhileAFileIsHashed()
    {
        TestFolder folder;
        folder.write("big.bin", QByteArray(64 * 1024 * 1024, 'b'));
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(1);
        QCOMPARE(fileMd5InBackground(folder.filePath("big.bin")), md5Of(QByteArray(64 * 1024 * 1024, 'b')));
        QVERIFY(ticks > 0);
    }
};

QTEST_GUILESS_MAIN(TestHashAhead)
#include "test_hashahead.moc"
