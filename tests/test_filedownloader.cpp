#include "filedownloader.h"
#include "refserverprocess.h"
#include "testfolder.h"

#include <QDir>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

#include <csignal>

namespace {

// Runs one download to its end and records the order of its signals.
struct Transfer {
    explicit Transfer(FileDownloader *downloader)
        : downloader(downloader)
    {
        QObject::connect(downloader, &FileDownloader::downloadError, [this](const QString &text) {
            events << "error";
            errorText = text;
        });
        QObject::connect(downloader, &FileDownloader::downloadProgress, [this](qint64 received, qint64 total, double) {
            progress << received;
            lastTotal = total;
        });
        QObject::connect(downloader, &FileDownloader::downloaded, [this] { events << "downloaded"; });
    }
    bool wait() { return QTest::qWaitFor([this] { return events.contains("downloaded"); }, 60000); }

    std::unique_ptr<FileDownloader> downloader;
    QStringList events;
    QString errorText;
    QList<qint64> progress;
    qint64 lastTotal = 0;
};

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

class TestFileDownloader : public QObject
{
    Q_OBJECT

private slots:
    void progressText_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << qint64(52428800) << qint64(104857600) << 3.14159 << "50% | 3.1 MB/s";
        QTest::newRow("truncated") << qint64(999) << qint64(1000) << 0.0 << "99% | 0.0 MB/s";
        QTest::newRow("size unknown") << qint64(5000) << qint64(-1) << 12.24 << "0% | 12.2 MB/s";
        QTest::newRow("size zero") << qint64(0) << qint64(0) << 0.05 << "0% | 0.1 MB/s";
        QTest::newRow("beyond 2 GiB") << qint64(6000000000) << qint64(12000000000) << 100.0 << "50% | 100.0 MB/s";
    }
    void progressText()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(double, speed);
        QFETCH(QString, text);
        QCOMPARE(formatDownloadProgress(received, total, speed), text);
    }

    void memoryModeKeepsTheBody()
    {
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/content/server_ip.xml"), "<ip_server>1</ip_server>"));
        RefServerProcess server(folder.filePath("server"));
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/tavrix/server_ip.xml")));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, QStringList{"downloaded"});
        QCOMPARE(transfer.downloader->downloadedData(), QByteArray("<ip_server>1</ip_server>"));
        QVERIFY(!server.requests()[0].toObject()["headers"].toObject()["User-Agent"].toString().contains("Tavrix"));
    }

    void failedMemoryTransferLeavesNoData_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::newRow("404") << QJsonObject();
        QTest::newRow("html error page") << QJsonObject{{"html", true}};
        QTest::newRow("cut mid-body") << QJsonObject{{"cutAfter", 10}};
    }
    void failedMemoryTransferLeavesNoData()
    {
        QFETCH(QJsonObject, rule);
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/files/page.txt"), QByteArray(1000, 'x')));
        RefServerProcess server(folder.filePath("server"));
        QString path = "/files/page.txt";
        if (rule.isEmpty())
            path = "/files/missing.txt";
        rule.insert("path", path);
        server.rule(rule);
        Transfer transfer(new FileDownloader(QUrl(server.url() + path)));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, (QStringList{"error", "downloaded"}));
        QVERIFY(!transfer.errorText.isEmpty());
        QVERIFY(transfer.downloader->downloadedData().isEmpty());
    }

    void largeBodyIsWrittenByteExact()
    {
        TestFolder folder;
        const QByteArray body = randomBytes(70 * 1024 * 1024 + 123);
        QVERIFY(writeFile(folder.filePath("server/files/big.bin"), body));
        RefServerProcess server(folder.filePath("server"));
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/files/big.bin"), folder.filePath("big.bin")));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, QStringList{"downloaded"});
        QCOMPARE(folder.read("big.bin").size(), body.size());
        QVERIFY(folder.read("big.bin") == body);
        QVERIFY(!transfer.progress.isEmpty());
        QVERIFY(std::is_sorted(transfer.progress.begin(), transfer.progress.end()));
        QCOMPARE(transfer.progress.last(), qint64(body.size()));
        QCOMPARE(transfer.lastTotal, qint64(body.size()));
    }

    void failedFileTransferRemovesThePartialFile_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::newRow("cut mid-body") << QJsonObject{{"cutAfter", 1024 * 1024}};
        QTest::newRow("status 500") << QJsonObject{{"status", 500}};
    }
    void failedFileTransferRemovesThePartialFile()
    {
        QFETCH(QJsonObject, rule);
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/files/game.bin"), randomBytes(8 * 1024 * 1024)));
        folder.write("game.bin", "the old file");
        RefServerProcess server(folder.filePath("server"));
        rule.insert("path", "/files/game.bin");
        server.rule(rule);
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/files/game.bin"), folder.filePath("game.bin")));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, (QStringList{"error", "downloaded"}));
        QVERIFY(!QFile::exists(folder.filePath("game.bin")));
    }

#ifndef Q_OS_WIN
    void fullDiskFailsTheTransfer()
    {
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/files/big.bin"), randomBytes(70 * 1024 * 1024)));
        RefServerProcess server(folder.filePath("server"));
        // A file size limit makes writes fail past 40 MiB, as a full disk would, even as root.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = 40 * 1024 * 1024;
        setrlimit(RLIMIT_FSIZE, &limited);
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/files/big.bin"), folder.filePath("big.bin")));
        const bool ended = transfer.wait();
        setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(ended);
        QCOMPARE(transfer.events, (QStringList{"error", "downloaded"}));
        QVERIFY(!QFile::exists(folder.filePath("big.bin")));
    }
#endif

    void emptyBodyLeavesAnEmptyFile()
    {
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/files/empty.bin"), QByteArray()));
        folder.write("empty.bin", "old content");
        RefServerProcess server(folder.filePath("server"));
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/files/empty.bin"), folder.filePath("empty.bin")));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, QStringList{"downloaded"});
        QVERIFY(QFile::exists(folder.filePath("empty.bin")));
        QCOMPARE(folder.read("empty.bin"), QByteArray());
    }

    void unopenableOutputReleasesTheCallerLater()
    {
        TestFolder folder;
        RefServerProcess server(folder.filePath("server"));
        auto *downloader = new FileDownloader(QUrl(server.url() + "/files/any.bin"),
                                              folder.filePath("no/such/folder/any.bin"));
        // Connected only after construction, as every caller does.
        Transfer transfer(downloader);
        QVERIFY(transfer.events.isEmpty());
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, QStringList{"downloaded"});
        QCOMPARE(server.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFileDownloader)
#include "test_filedownloader.moc"
