#include "filedownloader.h"
#include "rawreplyserver.h"
#include "refserverprocess.h"
#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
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

// A reply head for RawReplyServer: status 200 and the given headers, the body's length announced.
QByteArray rawReply(const QByteArray &headers, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray gzipped(const QByteArray &data)
{
    // qCompress gives a zlib stream after a 4-byte length; HTTP's deflate is that stream.
    return qCompress(data).mid(4);
}

const QString mebibyteLimitLine = QStringLiteral(" sent more than 1 MiB, the limit for server_ip.xml: the reply was dropped.");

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
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/tavrix/server_ip.xml"), TransferLimits::masterService));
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
        Transfer transfer(new FileDownloader(QUrl(server.url() + path), TransferLimits::masterService));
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

    void memoryBodyPastItsLimitFails_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<int>("fileSize");
        QTest::newRow("endless body") << QJsonObject{{"endless", true}} << 100;
        QTest::newRow("gzip bomb of 8 GiB") << QJsonObject{{"gzipBomb", 8.0 * (1LL << 30)}} << 100;
        QTest::newRow("one byte too many") << QJsonObject() << (1 << 20) + 1;
    }
    void memoryBodyPastItsLimitFails()
    {
        QFETCH(QJsonObject, rule);
        QFETCH(int, fileSize);
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/content/server_ip.xml"), QByteArray(fileSize, 'x')));
        RefServerProcess server(folder.filePath("server"));
        rule.insert("path", "/tavrix/server_ip.xml");
        server.rule(rule);
        const QString url = server.url() + "/tavrix/server_ip.xml";
        Transfer transfer(new FileDownloader(QUrl(url), TransferLimits::masterService));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, (QStringList{"error", "downloaded"}));
        QCOMPARE(transfer.errorText, QString("download_too_large"));
        QVERIFY(transfer.downloader->downloadedData().isEmpty());
        QCOMPARE(folder.logLines(), QStringList{"Network !! " + url + mebibyteLimitLine});
    }

    void bodyAtItsLimitIsKept()
    {
        TestFolder folder;
        const QByteArray body = randomBytes(1 << 20);
        QVERIFY(writeFile(folder.filePath("server/content/server_ip.xml"), body));
        RefServerProcess server(folder.filePath("server"));
        // The scheme as written in a setting; addresses compare it in lower case.
        Transfer transfer(new FileDownloader(QUrl("HTTP://127.0.0.1:" + QString::number(server.port()) + "/tavrix/server_ip.xml"),
                                             TransferLimits::masterService));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, QStringList{"downloaded"});
        QVERIFY(transfer.downloader->downloadedData() == body);
        QVERIFY(folder.logLines().isEmpty());
    }

    void compressedBodiesAreDecoded()
    {
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/files/zeros.bin"), "never sent as it is"));
        RefServerProcess server(folder.filePath("server"));
        const QString url = server.url() + "/files/zeros.bin";
        server.rule({{"path", "/files/zeros.bin"}, {"gzipBomb", 700 * 1024}});
        Transfer inMemory(new FileDownloader(QUrl(url), TransferLimits::masterService));
        QVERIFY(inMemory.wait());
        QCOMPARE(inMemory.events, QStringList{"downloaded"});
        QVERIFY(inMemory.downloader->downloadedData() == QByteArray(700 * 1024, '\0'));

        // To disk a slice at a time, past the size at which the buffer is written out.
        const qint64 large = (70LL << 20) + 3;
        server.rule({{"path", "/files/zeros.bin"}, {"gzipBomb", double(large)}});
        Transfer toDisk(new FileDownloader(QUrl(url), folder.filePath("zeros.bin")));
        QVERIFY(toDisk.wait());
        QCOMPARE(toDisk.events, QStringList{"downloaded"});
        const QByteArray written = folder.read("zeros.bin");
        QCOMPARE(qint64(written.size()), large);
        QVERIFY(written.count('\0') == written.size());
        QVERIFY(folder.logLines().isEmpty());
    }

    void undecodableBodiesFail_data()
    {
        const QByteArray document = "<servers><ip_server>127.0.0.1</ip_server></servers>";
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("unknown encoding") << rawReply("Content-Encoding: br\r\n", document) << "download_damaged"
                                          << " sent a body in the unknown encoding \"br\": the reply was dropped.";
        QTest::newRow("two encodings") << rawReply("Content-Encoding: gzip, gzip\r\n", document) << "download_damaged"
                                       << " sent a body in the unknown encoding \"gzip, gzip\": the reply was dropped.";
        QTest::newRow("damaged stream") << rawReply("Content-Encoding: gzip\r\n", document) << "download_damaged"
                                        << " sent a damaged compressed body: the reply was dropped.";
        const QByteArray stream = gzipped(document);
        QTest::newRow("stream cut short") << rawReply("Content-Encoding: deflate\r\n", stream.left(stream.size() - 6))
                                          << "The connection closed before the whole file arrived." << QString();
    }
    void undecodableBodiesFail()
    {
        QFETCH(QByteArray, response);
        QFETCH(QString, errorText);
        QFETCH(QString, logLine);
        TestFolder folder;
        RawReplyServer server(response);
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/tavrix/server_ip.xml"), TransferLimits::masterService));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, (QStringList{"error", "downloaded"}));
        QCOMPARE(transfer.errorText, errorText);
        QVERIFY(transfer.downloader->downloadedData().isEmpty());
        const QStringList expected = logLine.isEmpty() ? QStringList() : QStringList{"Network !! " + server.url() + "/tavrix/server_ip.xml" + logLine};
        QCOMPARE(folder.logLines(), expected);
    }

    void deflatedBodyIsDecoded()
    {
        TestFolder folder;
        const QByteArray document = "<servers><ip_server>127.0.0.1</ip_server></servers>";
        RawReplyServer server(rawReply("Content-Encoding: deflate\r\n", gzipped(document)));
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/tavrix/server_ip.xml"), TransferLimits::masterService));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, QStringList{"downloaded"});
        QCOMPARE(transfer.downloader->downloadedData(), document);
    }

    void onlyHttpAndHttpsAreDownloaded_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("local file into memory") << "file:///etc/hostname" << false;
        QTest::newRow("local file to disk") << "file:///etc/hostname" << true;
        QTest::newRow("ftp") << "ftp://127.0.0.1/game.bin" << true;
        QTest::newRow("data") << "data:text/plain,hello" << false;
        QTest::newRow("no scheme") << "game.bin" << true;
    }
    void onlyHttpAndHttpsAreDownloaded()
    {
        QFETCH(QString, address);
        QFETCH(bool, toFile);
        TestFolder folder;
        folder.write("game.bin", "the file as it was");
        const QUrl url(address, QUrl::TolerantMode);
        auto *downloader = toFile ? new FileDownloader(url, folder.filePath("game.bin"))
                                  : new FileDownloader(url, TransferLimits::manifest);
        // Connected only after construction, as every caller does.
        Transfer transfer(downloader);
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, (QStringList{"error", "downloaded"}));
        QCOMPARE(transfer.errorText, QString("download_address_refused"));
        QVERIFY(transfer.downloader->downloadedData().isEmpty());
        // As after any failed transfer to disk, nothing is left at the output path.
        QCOMPARE(QFile::exists(folder.filePath("game.bin")), !toFile);
        QCOMPARE(folder.logLines(),
                 QStringList{"Network !! Only http and https addresses are downloaded, refused: " + url.toString(QUrl::FullyEncoded)});
    }

    void cookiesAreNeitherKeptNorSent()
    {
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/content/server_ip.xml"), "<servers/>"));
        QVERIFY(writeFile(folder.filePath("server/content/imageNews.png"), "picture"));
        RefServerProcess server(folder.filePath("server"));
        server.rule({{"path", "/tavrix/server_ip.xml"}, {"setCookie", "session=abc123; Path=/"}});
        for (const char *name : {"server_ip.xml", "imageNews.png", "server_ip.xml"}) {
            Transfer transfer(new FileDownloader(QUrl(server.url() + "/tavrix/" + QLatin1String(name)), TransferLimits::newsBanner));
            QVERIFY(transfer.wait());
            QCOMPARE(transfer.events, QStringList{"downloaded"});
        }
        const QJsonArray requests = server.requests();
        QCOMPARE(requests.size(), 3);
        for (const QJsonValue &request : requests) {
            const QJsonObject headers = request["headers"].toObject();
            QVERIFY2(!headers.contains("Cookie"), qPrintable(headers["Cookie"].toString()));
        }
    }

    void stalledTransferFailsAndRemovesThePartialFile()
    {
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/files/game.bin"), randomBytes(16 * 1024)));
        RefServerProcess server(folder.filePath("server"));
        // Four bytes a second: far less than a KiB in the time allowed.
        server.rule({{"path", "/files/game.bin"}, {"dripMs", 250}});
        QElapsedTimer timer;
        timer.start();
        const QString url = server.url() + "/files/game.bin";
        Transfer transfer(new FileDownloader(QUrl(url), folder.filePath("game.bin")));
        QVERIFY(transfer.wait());
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(transfer.events, (QStringList{"error", "downloaded"}));
        QCOMPARE(transfer.errorText, QString("download_stalled"));
        QVERIFY2(elapsed >= TransferLimits::stallTimeoutMs - 100 && elapsed < TransferLimits::stallTimeoutMs + 5000,
                 qPrintable(QString::number(elapsed)));
        QVERIFY(!QFile::exists(folder.filePath("game.bin")));
        QCOMPARE(folder.logLines(), QStringList{"Network !! " + url + " sent less than 1 KiB in 30 s: the request was given up."});
        server.reset();
    }
};

QTEST_GUILESS_MAIN(TestFileDownloader)
#include "test_filedownloader.moc"
