/*
 * Runs FileDownloader against local servers and checks what a transfer leaves behind: its signals,
 * its bytes in memory or on disk, its failure kind, the request headers it sent and the log lines
 * it wrote. A typical test lays out a TestFolder, starts a server that answers by rule, from a
 * queue or with fixed bytes, and hands a new downloader to Transfer, whose wait() turns the event
 * loop until the end is recorded. That end comes after a failure too, so the recorded order of
 * events tells success from failure, not the wait. Slots ending in _data supply the rows for the
 * slot of the same name. Resumable transfers also depend on a record saved beside the partial
 * file, which ties its bytes to an address and a version.
 */
#include "diskofitsown.h"
#include "diskwriter.h"
#include "filedownloader.h"
#include "pendingreply.h"
#include "rawreplyserver.h"
#include "refserverprocess.h"
#include "replyqueueserver.h"
#include "testfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>

namespace {

// Runs one download to its end and records the order of its signals.
struct Transfer {
    // Takes ownership of the downloader. The connections are made here, after the downloader was
    // constructed, so a signal sent from inside its constructor would go unrecorded. The lambdas
    // hold this Transfer's address, so it must stay where it was built for as long as the
    // downloader lives.
    explicit Transfer(FileDownloader *downloader)
        : downloader(downloader)
    {
        // Keeps the text of the latest error only, but adds an event for each one, so a second
        // error signal shows up where a test compares the whole event list.
        QObject::connect(downloader, &FileDownloader::downloadError, [this](const QString &text) {
            events << "error";
            errorText = text;
        });
        // Progress stays out of events: how often it is reported depends on how the body arrives,
        // and would make an exact comparison of the event list impossible.
        QObject::connect(downloader, &FileDownloader::downloadProgress, [this](qint64 received, qint64 total, double) {
            progress << received;
            lastTotal = total;
        });
        QObject::connect(downloader, &FileDownloader::downloaded, [this] { events << "downloaded"; });
    }
    // Returns true as soon as "downloaded" is recorded, with or without an error before it, and
    // false after 60 seconds. The condition is looked at before any waiting, so a transfer that
    // has already ended returns at once.
    bool wait() { return QTest::qWaitFor([this] { return events.contains("downloaded"); }, 60000); }

    std::unique_ptr<FileDownloader> downloader;
    QStringList events;
    QString errorText;
    QList<qint64> progress;
    qint64 lastTotal = 0;
};

// The seed is fixed, so two calls with the same size give the same bytes; a test may rebuild its
// expected content instead of passing it along. Whole 32-bit words are filled, and up to three
// bytes at the end stay zero: 70 MiB + 123 bytes leaves the last three unfilled.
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
    // The headers go straight in front of Content-Length, so they must be empty or end with a line
    // break of their own. The announced length is that of the body given, even when the caller has
    // shortened it, so such a reply is complete as far as HTTP can tell.
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

// The result has zlib's wrapping and not gzip's, so the replies built from it announce
// Content-Encoding: deflate.
QByteArray gzipped(const QByteArray &data)
{
    // qCompress gives a zlib stream after a 4-byte length; HTTP's deflate is that stream.
    return qCompress(data).mid(4);
}

// An https server on loopback whose certificate, made for the test, no client trusts.
class UntrustedTlsServer : public QTcpServer
{
public:
    // Narrows made step by step: it ends false when openssl cannot be run or fails, when one of
    // its files does not open, when the key or certificate does not parse, or when listening
    // fails. A test must look at made before it uses url(). The constructor blocks until openssl
    // has ended.
    explicit UntrustedTlsServer(const QString &folder)
    {
        const QString keyPath = folder + "/key.pem";
        const QString certificatePath = folder + "/certificate.pem";
        // A program that cannot be started or that crashes gives a negative result, so comparing
        // with 0 covers a system without openssl as well. The -nodes option leaves the key without
        // a passphrase, so QSslKey can read it without being given one.
        made = QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                             "/CN=127.0.0.1", "-keyout", keyPath, "-out", certificatePath})
               == 0;
        QFile keyFile(keyPath);
        QFile certificateFile(certificatePath);
        made = made && keyFile.open(QIODevice::ReadOnly) && certificateFile.open(QIODevice::ReadOnly);
        if (made) {
            key = QSslKey(keyFile.readAll(), QSsl::Rsa);
            certificate = QSslCertificate(certificateFile.readAll());
        }
        // Listening stands last in the chain, so a port is opened only once key and certificate
        // are usable. With no port named, the system picks a free one, which url() reads back.
        made = made && !key.isNull() && !certificate.isNull() && listen(QHostAddress::LocalHost);
    }
    QString url() const { return "https://127.0.0.1:" + QString::number(serverPort()); }

    bool made = false;

protected:
    // Builds the TLS socket from the raw descriptor in place of the plain socket QTcpServer would
    // make. Certificate and key have to be set before encryption starts; that call only begins the
    // handshake, and the event loop carries it on. The server is the socket's parent and deletes
    // it.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        socket->startServerEncryption();
    }

private:
    QSslKey key;
    QSslCertificate certificate;
};

// The end of the expected log line; the address stands in front of it, so the text begins with a
// space.
const QString mebibyteLimitLine = QStringLiteral(" sent more than 1 MiB, the limit for server_ip.xml: the reply was dropped.");

} // namespace

// QtTest runs each private slot as a test, except the _data slots, which it calls first to fill a
// table; the test slot then runs once for each row. The name and type in addColumn must match the
// QFETCH that reads the column, and the values in a row must follow the order of the columns.
class TestFileDownloader : public QObject
{
    Q_OBJECT

private slots:
    // The percentage is cut off while the speed is rounded: 999 of 1000 is 99.9 % and shows as
    // 99%, yet 0.05 shows as 0.1 MB/s. A total of -1 (unknown) and a total of 0 both show 0%, so
    // neither may reach a division.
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

    // With a limit in place of an output path the downloader keeps the body in memory, to be read
    // from downloadedData() after the end.
    void memoryModeKeepsTheBody()
    {
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/content/server_ip.xml"), "<ip_server>1</ip_server>"));
        RefServerProcess server(folder.filePath("server"));
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/tavrix/server_ip.xml"), TransferLimits::masterService));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, QStringList{"downloaded"});
        QCOMPARE(transfer.downloader->downloadedData(), QByteArray("<ip_server>1</ip_server>"));
        QCOMPARE(transfer.downloader->failure(), FileDownloader::Failure::None);
        // The headers are read back from the server's record of the request, which shows what was
        // really sent.
        QVERIFY(!server.requests()[0].toObject()["headers"].toObject()["User-Agent"].toString().contains("Tavrix"));
    }

    // Three ways to fail: no such file, an error page, and a body that breaks off. In the last
    // one, part of the 1000-byte page has been sent by the time of the failure, and even that part
    // must not be handed out as data.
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
        // An empty rule marks the 404 row, which asks for a file that was not written. This has to
        // be decided before the path is inserted, because after that no rule is empty.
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

    // The 123 bytes over 70 MiB make the size odd, so a body taken in pieces of any even size ends
    // with a short piece, and losing or padding that one would show.
    void largeBodyIsWrittenByteExact()
    {
        TestFolder folder;
        const QByteArray body = randomBytes(70 * 1024 * 1024 + 123);
        QVERIFY(writeFile(folder.filePath("server/files/big.bin"), body));
        RefServerProcess server(folder.filePath("server"));
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/files/big.bin"), folder.filePath("big.bin")));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, QStringList{"downloaded"});
        // The sizes are compared first because QCOMPARE prints both numbers when they differ. The
        // contents go through QVERIFY, which keeps 70 MiB of random bytes out of the failure
        // message.
        QCOMPARE(folder.read("big.bin").size(), body.size());
        QVERIFY(folder.read("big.bin") == body);
        QVERIFY(!transfer.progress.isEmpty());
        // Progress may repeat a value but not fall back, and its last report must be the full
        // size: a bar fed from it ends at the whole file.
        QVERIFY(std::is_sorted(transfer.progress.begin(), transfer.progress.end()));
        QCOMPARE(transfer.progress.last(), qint64(body.size()));
        QCOMPARE(transfer.lastTotal, qint64(body.size()));
    }

    void failedFileTransferRemovesThePartialFile_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<bool>("resumable");
        QTest::newRow("cut mid-body") << QJsonObject{{"cutAfter", 1024 * 1024}} << false;
        QTest::newRow("status 500") << QJsonObject{{"status", 500}} << false;
        // An error page is never taken in: one without end would otherwise hold the wait for ever.
        QTest::newRow("endless error page") << QJsonObject{{"status", 503}, {"endless", true}} << false;
        QTest::newRow("endless error page, resumable") << QJsonObject{{"status", 503}, {"endless", true}} << true;
    }
    // An older file already lies at the output path when the transfer starts. Without Resumable, a
    // failed transfer leaves nothing at that path, not even the old content; with it, an error
    // page must leave the old bytes as they were.
    void failedFileTransferRemovesThePartialFile()
    {
        QFETCH(QJsonObject, rule);
        QFETCH(bool, resumable);
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/files/game.bin"), randomBytes(8 * 1024 * 1024)));
        folder.write("game.bin", "the old file");
        RefServerProcess server(folder.filePath("server"));
        rule.insert("path", "/files/game.bin");
        server.rule(rule);
        const QUrl url(server.url() + "/files/game.bin");
        Transfer transfer(resumable ? new FileDownloader(url, folder.filePath("game.bin"), FileDownloader::Resumable)
                                    : new FileDownloader(url, folder.filePath("game.bin")));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, (QStringList{"error", "downloaded"}));
        QCOMPARE(transfer.downloader->failure(), FileDownloader::Failure::Server);
        // Only the rows that set a status have a log line known beforehand. The reason phrase is
        // chosen between the two statuses in the table, so a row with another status needs its
        // phrase added here.
        if (rule.contains("status"))
            QVERIFY2(folder.logLines().contains(QStringLiteral("Network !! %1 answered %2 %3.")
                                                    .arg(url.toString(), QString::number(rule["status"].toInt()),
                                                         rule["status"].toInt() == 503 ? "Service Unavailable"
                                                                                       : "Internal Server Error")),
                     qPrintable(folder.logLines().join('\n')));
        // A resumable file is its owner's to keep or remove; nothing of the error page is in it.
        if (resumable)
            QCOMPARE(folder.read("game.bin"), QByteArray("the old file"));
        else
            QVERIFY(!QFile::exists(folder.filePath("game.bin")));
    }

#ifndef Q_OS_WIN
    void fullDiskFailsTheTransfer_data()
    {
        QTest::addColumn<bool>("resumable");
        QTest::newRow("file mode") << false;
        QTest::newRow("resumable file mode") << true;
    }
    // Runs the same failing disk in both file modes. The 70 MiB source file has to be written
    // before the limit is set, since the limit holds for the whole process and would stop the
    // test's own write at 40 MiB too.
    void fullDiskFailsTheTransfer()
    {
        QFETCH(bool, resumable);
        TestFolder folder;
        const QByteArray body = randomBytes(70 * 1024 * 1024);
        QVERIFY(writeFile(folder.filePath("server/files/big.bin"), body));
        RefServerProcess server(folder.filePath("server"));
        // A file size limit makes writes fail past 40 MiB, as a full disk would, even as root.
        std::signal(SIGXFSZ, SIG_IGN);
        // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with EFBIG instead, and its system text is the "File too
        // large" expected below.
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        // Only the soft limit is lowered. The hard limit is copied unchanged, so the process may
        // raise the soft one again without special rights.
        rlimit limited = previous;
        limited.rlim_cur = 40 * 1024 * 1024;
        setrlimit(RLIMIT_FSIZE, &limited);
        const QUrl url(server.url() + "/files/big.bin");
        const QString path = folder.filePath("big.bin");
        Transfer transfer(resumable ? new FileDownloader(url, path, FileDownloader::Resumable) : new FileDownloader(url, path));
        // The result is kept and the old limit put back before the first check: a failing QVERIFY
        // returns from the function at once, and the tests that follow would then run under the 40
        // MiB limit.
        const bool ended = transfer.wait();
        setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(ended);
        QCOMPARE(transfer.events, (QStringList{"error", "downloaded"}));
        QCOMPARE(transfer.errorText, QString("File too large"));
        // A resumable transfer keeps what the disk took, for when there is room again.
        QCOMPARE(QFile::exists(path), resumable);
        QCOMPARE(transfer.downloader->canResume(), resumable);
        if (resumable) {
            // The kept part ends exactly at the limit, 41943040 bytes, and equals the start of the
            // body. A gap or a piece out of place would spoil a later resume, which goes on from
            // the file's size.
            QCOMPARE(folder.read("big.bin").size(), 40 * 1024 * 1024);
            QVERIFY(folder.read("big.bin") == body.left(40 * 1024 * 1024));
        }
    }

    // The writer tells a disk that ran out of room from other write failures: the download-ahead
    // fetches such a file again once the room is back.
    void writerTellsAFullDisk_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("forRoom");
        QTest::newRow("no room left") << QString("/dev/full") << true;
        QTest::newRow("writes refused") << QString("readonly") << false;
    }
    // Gives DiskWriter a file whose writes must fail and checks whether it names lack of room as
    // the cause. Both rows have to report a failure text; only the one without room may set
    // failedForRoom().
    void writerTellsAFullDisk()
    {
        QFETCH(QString, device);
        QFETCH(bool, forRoom);
        // On Linux /dev/full is a character device on which every write fails for lack of space.
        // The check for a character device keeps an ordinary file of that name, or none at all,
        // from being taken for it.
        struct stat status {};
        const bool alwaysFull = stat("/dev/full", &status) == 0 && S_ISCHR(status.st_mode);
        TestFolder folder;
        QString path = device == "readonly" ? folder.filePath("readonly.bin") : device;
        // Where there is no device that is always full, a small file system of the test's own fills up.
        std::unique_ptr<DiskOfItsOwn> disk;
        if (device == "/dev/full" && !alwaysFull) {
            disk = std::make_unique<DiskOfItsOwn>(folder.filePath("small"), 64 * 1024);
            if (!disk->mounted)
                QSKIP("this system has no device that is always full, nor the right to mount a file system");
            path = folder.filePath("small/file.bin");
        }
        auto file = std::make_unique<QFile>(path);
        // ReadWrite comes first in the read-only row because opening for reading alone does not
        // create a missing file.
        QVERIFY(file->open(device == "readonly" ? QIODevice::ReadWrite : QIODevice::WriteOnly));
        if (device == "readonly") {
            // A descriptor that takes no writes: the file is opened again for reading only.
            file->close();
            QVERIFY(file->open(QIODevice::ReadOnly));
        }
        // Atomic so that the callback may run on another thread than the test's. It is declared
        // before the writer and so outlives it; a late wake-up still finds it valid.
        std::atomic<bool> woken{false};
        DiskWriter writer(std::move(file), false, [&woken] { woken = true; });
        // The outcome is polled and not read right after complete(), because the writer may still
        // be at work then; QTRY_VERIFY keeps the event loop running while it waits.
        writer.append(QByteArray(1024 * 1024, 'x'));
        writer.complete();
        QTRY_VERIFY(writer.isFinished());
        QVERIFY(!writer.failure().isEmpty());
        QCOMPARE(writer.failedForRoom(), forRoom);
    }

    // The writes go to a pipe nobody reads yet, so the disk stands still: the event loop must
    // go on, and no more than the bound may be taken from the network meanwhile.
    void aDiskThatStandsStillHoldsNeitherTheWindowNorMemory()
    {
        TestFolder folder;
        const QByteArray body = randomBytes(200 * 1024 * 1024);
        QVERIFY(writeFile(folder.filePath("server/files/big.bin"), body));
        RefServerProcess server(folder.filePath("server"));
        const QString pipe = folder.filePath("pipe");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // The reading end is opened before the downloader opens the pipe, since opening a pipe for
        // writing blocks while it has no reader. O_NONBLOCK lets this open return without a
        // writer, and later makes a read from the empty pipe return instead of wait.
        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/files/big.bin"), pipe));
        // Should a check fail, the closed pipe ends the write that waits.
        std::signal(SIGPIPE, SIG_IGN);
        // Declared after the transfer, so on every way out the reader closes before the downloader
        // is destroyed. A write waiting on the full pipe then fails with EPIPE, and with SIGPIPE
        // ignored that error does not end the process.
        const auto closeReader = qScopeGuard([reader] { ::close(reader); });
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        QTest::qWait(2000);
        ticker.stop();
        // A free event loop ticks about 40 times in 2000 ms at 50 ms each. A quarter of that is
        // enough to pass, which leaves room for a busy machine but not for a loop held up by a
        // waiting write.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(transfer.events.isEmpty());
        // The pipe's 64 KiB, the write queue with a piece and a spare buffer (about 40 MiB),
        // the reply's read buffer, and what Qt's network thread and the sockets hold, which on
        // a busy machine comes to some tens of MiB more; half the file at most.
        const qint64 sent = qint64(server.requests().at(0)["bodyBytes"].toDouble());
        // The lower bound matters as well: a transfer that had not begun would keep the event loop
        // free and take no memory, and would pass without testing anything.
        QVERIFY2(sent > 0 && sent <= 100 * 1024 * 1024, qPrintable(QString::number(sent)));

        QByteArray drained;
        QTimer drain;
        connect(&drain, &QTimer::timeout, [&] {
            char chunk[1 << 16];
            ssize_t read = 0;
            // Empties the pipe on each tick. The loop ends when read gives -1 because nothing is
            // there at the moment, or 0 when no writer has the pipe open; neither is treated as an
            // error, since the next tick tries again.
            while ((read = ::read(reader, chunk, sizeof chunk)) > 0)
                drained.append(chunk, int(read));
        });
        drain.start(1);
        QVERIFY(transfer.wait());
        drain.stop();
        QCOMPARE(transfer.events, QStringList{"downloaded"});
        QCOMPARE(drained.size(), body.size());
        QVERIFY(drained == body);
    }
#endif

    // The partial file holds the first half of version "v1" when the server answers.
    void resumableTransferTakesWhatTheServerSends_data()
    {
        // Both versions come from the same random bytes, but v2 drops the first seven and so is
        // shifted against v1. A file joined from the start of one and the rest of the other
        // therefore equals neither, and a wrong join cannot pass.
        const QByteArray v1 = randomBytes(64 * 1024);
        const QByteArray v2 = randomBytes(64 * 1024).mid(7) + "v2";
        const QByteArray half = v1.left(32 * 1024);
        const QByteArray rest = v1.mid(32 * 1024);
        const QByteArray v2Whole = httpReply("HTTP/1.1 200 OK", "ETag: \"v2\"\r\n", v2);
        // One reply is queued for each request expected. The column kept is what bytesKept() must
        // report: the bytes of the earlier file that the transfer built on, which is 0 when it
        // began anew or when the answer was refused.
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("requests");
        QTest::addColumn<qint64>("kept");
        QTest::addColumn<bool>("fails");
        // The range is inclusive at both ends: 32768 to 65535 is 65535 - 32768 + 1 = 32768 bytes,
        // exactly the missing half.
        QTest::newRow("the rest of the same version")
            << QList<QByteArray>{httpReply("HTTP/1.1 206 Partial Content", "ETag: \"v1\"\r\nContent-Range: bytes 32768-65535/65536\r\n", rest)}
            << v1 << 1 << qint64(32768) << false;
        QTest::newRow("the rest, without naming the version")
            << QList<QByteArray>{httpReply("HTTP/1.1 206 Partial Content", "Content-Range: bytes 32768-65535/65536\r\n", rest)}
            << v1 << 1 << qint64(32768) << false;
        QTest::newRow("the whole file instead") << QList<QByteArray>{v2Whole} << v2 << 1 << qint64(0) << false;
        QTest::newRow("the rest of another version")
            << QList<QByteArray>{httpReply("HTTP/1.1 206 Partial Content", "ETag: \"v2\"\r\nContent-Range: bytes 32768-65537/65538\r\n",
                                           v2.mid(32 * 1024)),
                                 v2Whole}
            << v2 << 2 << qint64(0) << false;
        // The tag is the right one, but the part starts at 0 and not at the 32768 asked for.
        // Appended to the half on disk it would repeat the beginning, so the file is fetched whole
        // with a second request.
        QTest::newRow("a part from elsewhere")
            << QList<QByteArray>{httpReply("HTTP/1.1 206 Partial Content", "ETag: \"v1\"\r\nContent-Range: bytes 0-65535/65536\r\n", v1),
                                 v2Whole}
            << v2 << 2 << qint64(0) << false;
        // The range agrees with its body, 40000 - 32768 + 1 = 7233 bytes, but it stops short of
        // the last byte, 65535. It is not taken as the end of the file; a second request fetches
        // the whole.
        QTest::newRow("less than the rest")
            << QList<QByteArray>{httpReply("HTTP/1.1 206 Partial Content", "ETag: \"v1\"\r\nContent-Range: bytes 32768-40000/65536\r\n",
                                           v1.mid(32768, 7233)),
                                 v2Whole}
            << v2 << 2 << qint64(0) << false;
        // The server's file has 30000 bytes, fewer than the 32768 already on disk, so the partial
        // file cannot be a beginning of it and the transfer starts over.
        QTest::newRow("nothing left to send")
            << QList<QByteArray>{httpReply("HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */30000\r\n", "no such range"),
                                 v2Whole}
            << v2 << 2 << qint64(0) << false;
        QTest::newRow("an error page keeps what was there")
            << QList<QByteArray>{httpReply("HTTP/1.1 503 Service Unavailable", "", "<html>busy</html>")} << half << 1
            << qint64(0) << true;
        // The reply announces 32768 bytes but carries 10000 before it ends. The new bytes stay,
        // giving a file of 42768, while kept remains 32768 because it counts only what was there
        // before this transfer.
        QTest::newRow("cut again, kept longer")
            << QList<QByteArray>{httpReply("HTTP/1.1 206 Partial Content", "ETag: \"v1\"\r\nContent-Range: bytes 32768-65535/65536\r\n",
                                           rest.left(10000), rest.size())}
            << v1.left(32768 + 10000) << 1 << qint64(32768) << true;
        QTest::newRow("a redirect") << QList<QByteArray>{httpReply("HTTP/1.1 302 Found", "Location: /elsewhere\r\n", "moved")}
                                    << half << 1 << qint64(0) << true;
    }
    void resumableTransferTakesWhatTheServerSends()
    {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QByteArray, file);
        QFETCH(int, requests);
        QFETCH(qint64, kept);
        QFETCH(bool, fails);
        TestFolder folder;
        ReplyQueueServer server(replies);
        const QUrl url(server.url() + "/files/game.zip");
        const QString partial = folder.filePath("game.zip.partial");
        // Rebuilds the first half of v1 from the fixed seed; the size passed to randomBytes has to
        // be the one used in the table.
        folder.write("game.zip.partial", randomBytes(64 * 1024).left(32 * 1024));
        // Without a record for this very address and a version, the downloader would ask for the
        // whole file and the Range checks below would fail.
        QVERIFY(saveResumeRecord(partial, url, FileVersion{"ETag", "\"v1\""}));

        Transfer transfer(new FileDownloader(url, partial, FileDownloader::Resumable));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, fails ? (QStringList{"error", "downloaded"}) : QStringList{"downloaded"});
        QVERIFY(folder.read("game.zip.partial") == file);
        QCOMPARE(server.requests.size(), requests);
        // The file holds offsets 0 to 32767, so the request goes on at 32768. If-Range makes a
        // server whose version has changed send the whole file instead of the part, and identity
        // keeps the offsets those of the stored file.
        QCOMPARE(server.requestHeader(0, "Range"), QByteArray("bytes=32768-"));
        QCOMPARE(server.requestHeader(0, "If-Range"), QByteArray("\"v1\""));
        QCOMPARE(server.requestHeader(0, "Accept-Encoding"), QByteArray("identity"));
        // A second request follows only when the first answer did not fit, and it must ask for the
        // whole file: with a Range it could run into the same answer again.
        if (requests == 2)
            QVERIFY(server.requestHeader(1, "Range").isEmpty());
        // Stays true even when the first answer was discarded and the file was then fetched whole;
        // it tells that a resume was asked for, not that it worked. bytesKept() tells the latter.
        QCOMPARE(transfer.downloader->resumeAsked(), true);
        QCOMPARE(transfer.downloader->bytesKept(), kept);
        // Progress counts the whole file, kept bytes included.
        if (!fails) {
            QCOMPARE(transfer.progress.last(), qint64(file.size()));
            QCOMPARE(transfer.lastTotal, qint64(file.size()));
        }
        // A success needs no record; a failure keeps it, with the version the file holds.
        QCOMPARE(QFile::exists(resumeRecordPath(partial)), fails && requests == 1);
        QCOMPARE(transfer.downloader->canResume(), fails && requests == 1);
    }

    // The first transfer is cut; what the second asks depends on what the first reply told.
    void cutTransferIsResumedOnItsVersion_data()
    {
        // An empty ifRange means the first reply gave nothing to resume on. A strong tag is
        // preferred to the date. A weak tag does not promise identical bytes and HTTP does not
        // allow it in If-Range, so the date is used if there is one.
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("ifRange");
        QTest::newRow("strong tag") << QByteArray("ETag: \"abc\"\r\nLast-Modified: Tue, 01 Apr 2025 10:00:00 GMT\r\n")
                                    << QByteArray("\"abc\"");
        QTest::newRow("weak tag and date") << QByteArray("ETag: W/\"abc\"\r\nLast-Modified: Tue, 01 Apr 2025 10:00:00 GMT\r\n")
                                           << QByteArray("Tue, 01 Apr 2025 10:00:00 GMT");
        QTest::newRow("weak tag only") << QByteArray("ETag: W/\"abc\"\r\n") << QByteArray();
        QTest::newRow("no version") << QByteArray() << QByteArray();
        // The escape is octal, which ends after three digits, so the b that follows is a character
        // of its own. Such a tag could not be sent back as a clean header value, and no resume is
        // offered on it.
        QTest::newRow("a tag with a control character") << QByteArray("ETag: \"a\001b\"\r\n") << QByteArray();
    }
    // Runs two downloaders in turn on the same partial path; the second knows of the first only
    // through the file and the record it left. The cut falls at 40000 of 100000 bytes, so a
    // resumed request asks from 40000 and receives 60000.
    void cutTransferIsResumedOnItsVersion()
    {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, ifRange);
        TestFolder folder;
        const QByteArray body = randomBytes(100000);
        const QByteArray rest = httpReply("HTTP/1.1 206 Partial Content", headers + "Content-Range: bytes 40000-99999/100000\r\n",
                                          body.mid(40000));
        // The second reply has to suit the request expected: the missing part when there is a
        // version to resume on, otherwise the whole body with status 200.
        ReplyQueueServer server({httpReply("HTTP/1.1 200 OK", headers, body.left(40000), body.size()),
                                 ifRange.isEmpty() ? httpReply("HTTP/1.1 200 OK", headers, body) : rest});
        const QUrl url(server.url() + "/GameBaseFiles.zip");
        const QString partial = folder.filePath("GameBaseFiles.zip.partial");
        Transfer cut(new FileDownloader(url, partial, FileDownloader::Resumable));
        QVERIFY(cut.wait());
        QCOMPARE(cut.events, (QStringList{"error", "downloaded"}));
        QCOMPARE(cut.downloader->canResume(), !ifRange.isEmpty());
        // The received bytes stay in the file even when they cannot be resumed on; the next
        // transfer then starts again from the beginning and replaces them.
        QVERIFY(folder.read("GameBaseFiles.zip.partial") == body.left(40000));

        Transfer resumed(new FileDownloader(url, partial, FileDownloader::Resumable));
        QVERIFY(resumed.wait());
        QCOMPARE(resumed.events, QStringList{"downloaded"});
        QVERIFY(folder.read("GameBaseFiles.zip.partial") == body);
        QCOMPARE(server.requestHeader(1, "If-Range"), ifRange);
        QCOMPARE(server.requestHeader(1, "Range"), ifRange.isEmpty() ? QByteArray() : QByteArray("bytes=40000-"));
        QCOMPARE(resumed.downloader->bytesKept(), ifRange.isEmpty() ? qint64(0) : qint64(40000));
        QVERIFY(!QFile::exists(resumeRecordPath(partial)));
    }

    // The record names a version but belongs to another address, so the bytes beside it must not
    // be continued. The request goes out without a Range, and none of the stale bytes may be left
    // in the finished file.
    void aRecordForAnotherAddressIsNotUsed()
    {
        TestFolder folder;
        const QByteArray body = randomBytes(5000);
        ReplyQueueServer server({httpReply("HTTP/1.1 200 OK", "ETag: \"v1\"\r\n", body)});
        const QString partial = folder.filePath("game.zip.partial");
        folder.write("game.zip.partial", "stale bytes of another file");
        QVERIFY(saveResumeRecord(partial, QUrl(server.url() + "/other.zip"), FileVersion{"ETag", "\"v1\""}));
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/game.zip"), partial, FileDownloader::Resumable));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events, QStringList{"downloaded"});
        QVERIFY(server.requestHeader(0, "Range").isEmpty());
        QVERIFY(!transfer.downloader->resumeAsked());
        QVERIFY(folder.read("game.zip.partial") == body);
    }

    // In this mode only the part asked for counts. A whole file with status 200, which a resumable
    // transfer accepts, is an error here, since the caller would take its bytes for the end of the
    // archive.
    void partRequestTakesThatPartOnly_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("taken");
        const QByteArray tail = "the last bytes";
        QTest::newRow("the part") << httpReply("HTTP/1.1 206 Partial Content", "Content-Range: bytes 986-999/1000\r\n", tail) << true;
        QTest::newRow("the whole file instead") << httpReply("HTTP/1.1 200 OK", "", QByteArray(1000, 'x')) << false;
        QTest::newRow("a compressed part")
            << httpReply("HTTP/1.1 206 Partial Content", "Content-Encoding: deflate\r\nContent-Range: bytes 0-20/1000\r\n", gzipped(tail))
            << false;
        QTest::newRow("no such part") << httpReply("HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */10\r\n", "") << false;
        QTest::newRow("not found") << httpReply("HTTP/1.1 404 Not Found", "", "<html>none</html>") << false;
    }
    void partRequestTakesThatPartOnly()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, taken);
        ReplyQueueServer server({reply});
        // The request for the last 14 bytes is sent as bytes=-14, without knowing the file's size.
        // The expected text is 14 characters long, and in a file of 1000 bytes that is the range
        // 986 to 999.
        Transfer transfer(new FileDownloader(QUrl(server.url() + "/GameBaseFiles.zip"), lastBytesRange(14), TransferLimits::archiveDirectory));
        QVERIFY(transfer.wait());
        QCOMPARE(server.requestHeader(0, "Range"), QByteArray("bytes=-14"));
        QCOMPARE(transfer.events, taken ? QStringList{"downloaded"} : (QStringList{"error", "downloaded"}));
        QCOMPARE(transfer.downloader->downloadedData(), taken ? QByteArray("the last bytes") : QByteArray());
        // The reply's range is how a caller learns where the part lies and how large the whole
        // file is; after a refused reply both values are -1.
        QCOMPARE(transfer.downloader->receivedRange().first, taken ? qint64(986) : qint64(-1));
        QCOMPARE(transfer.downloader->receivedRange().total, taken ? qint64(1000) : qint64(-1));
    }

    // A size given as * is valid and reads as -1. Offsets count from 0, so in a file of 1000 bytes
    // the last one is 999, and a range ending at 1000 is refused, as are reversed ends, other
    // units and several ranges in one value.
    void contentRangeIsRead_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("total");
        QTest::newRow("a part") << QByteArray("bytes 100-199/1000") << qint64(100) << qint64(199) << qint64(1000);
        QTest::newRow("size untold") << QByteArray("bytes 0-0/*") << qint64(0) << qint64(0) << qint64(-1);
        QTest::newRow("beyond 4 GiB") << QByteArray("bytes 5000000000-5999999999/6000000000") << qint64(5000000000)
                                      << qint64(5999999999) << qint64(6000000000);
        QTest::newRow("unsatisfied") << QByteArray("bytes */1000") << qint64(-1) << qint64(-1) << qint64(-1);
        QTest::newRow("past the end") << QByteArray("bytes 0-1000/1000") << qint64(-1) << qint64(-1) << qint64(-1);
        QTest::newRow("backwards") << QByteArray("bytes 9-1/1000") << qint64(-1) << qint64(-1) << qint64(-1);
        QTest::newRow("other unit") << QByteArray("items 0-1/2") << qint64(-1) << qint64(-1) << qint64(-1);
        QTest::newRow("several") << QByteArray("bytes 0-1/2, 3-4/5") << qint64(-1) << qint64(-1) << qint64(-1);
    }
    void contentRangeIsRead()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(qint64, total);
        const ContentRange range = parseContentRange(value);
        QCOMPARE(range.first, first);
        // Only first has to be -1 by itself in a range that was refused. The other two fields are
        // not looked at then, so the parser is free to leave anything in them.
        QCOMPARE(range.isValid() ? range.last : -1, last);
        QCOMPARE(range.isValid() ? range.total : -1, total);
    }

    // No piece of data ever arrives here, so the old content must go by the opening or finishing
    // of the file and not by the first write.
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

    // When the output cannot be opened, the end has to be reported from the event loop, once the
    // caller has connected; sent from the constructor it would be lost and the wait would run out.
    // Unlike the other failures tested here, this one gives no error signal, and no request
    // reaches the server.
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

    // The first two rows send a body made by the rule, so their file size of 100 has no bearing on
    // the result; only the last row sends the file itself.
    void memoryBodyPastItsLimitFails_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<int>("fileSize");
        QTest::newRow("endless body") << QJsonObject{{"endless", true}} << 100;
        QTest::newRow("gzip bomb of 8 GiB") << QJsonObject{{"gzipBomb", 8.0 * (1LL << 30)}} << 100;
        // The plus binds tighter than the streaming operator, so the cell holds (1 << 20) + 1 =
        // 1048577, one byte over the limit. The inner parentheses are needed, or the shift would
        // be read as two more cells.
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

    // Sends exactly 1048576 bytes. Together with the row that is one byte larger, this fixes the
    // limit as the largest size still accepted, and nothing may be logged for it.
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

    // The stored file is a short text, while the rule has the server send 716800 zero bytes
    // compressed, which is below the 1 MiB limit once decoded. The comparison passes only if the
    // decoded body is what the caller gets.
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

        QVERIFY(folder.logLines().isEmpty());
    }

    // A game file is asked for as stored; one sent compressed could inflate past any disk.
    void compressedGameFileIsRefused()
    {
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/files/zeros.bin"), "never sent as it is"));
        RefServerProcess server(folder.filePath("server"));
        const QString url = server.url() + "/files/zeros.bin";
        server.rule({{"path", "/files/zeros.bin"}, {"gzipBomb", 8.0 * (1LL << 30)}});
        // The folder must exist before a file system can be mounted on it.
        QDir().mkpath(folder.filePath("game"));
        // Eight MiB keeps the real disk from filling up should the body ever be decoded to it. The
        // disk is declared before the transfer, so the downloader and its file are gone before the
        // disk is.
        const DiskOfItsOwn disk(folder.filePath("game"), 8 * 1024 * 1024);
        Transfer toDisk(new FileDownloader(QUrl(url), folder.filePath("game/zeros.bin")));
        QVERIFY(toDisk.wait());
        QCOMPARE(toDisk.events, (QStringList{"error", "downloaded"}));
        QCOMPARE(toDisk.errorText, QString("download_encoding_refused"));
        QCOMPARE(toDisk.downloader->failure(), FileDownloader::Failure::Server);
        QVERIFY(!QFile::exists(folder.filePath("game/zeros.bin")));
        QCOMPARE(server.requests()[0].toObject()["headers"].toObject()["Accept-Encoding"].toString(), QString("identity"));
        QCOMPARE(folder.logLines(), QStringList{"Network !! " + url
                                                + " sent the file compressed (Content-Encoding: gzip) although it was asked "
                                                  "for as stored: the reply was dropped."});
        // The skip comes after the checks, so the refusal is tested on every system; only the
        // protection by a small disk depends on the right to mount one.
        if (!disk.mounted)
            QSKIP("no disk of its own here: the refusal was checked, a full disk was not");
    }

    // One line per failed transfer, with the address (never its query) and the status or the
    // network error; a redirect is refused, whatever its body, for either kind of request.
    void failedTransfersLogTheirReason_data()
    {
        // The server's port is known only at run time, so the expected lines carry @url@ and
        // @base@, which the test replaces with the requested address and the server's root.
        const QByteArray document = "<servers><ip_server>10.0.0.1</ip_server><game_port_server>1</game_port_server></servers>";
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<QString>("line");
        QTest::newRow("503 document") << httpReply("HTTP/1.1 503 Service Unavailable", "Connection: close\r\n", "busy") << false
                                      << "@url@ answered 503 Service Unavailable.";
        QTest::newRow("503 game file") << httpReply("HTTP/1.1 503 Service Unavailable", "Connection: close\r\n", "busy") << true
                                       << "@url@ answered 503 Service Unavailable.";
        // The target carries a user name, a password, a query and a fragment, and the expected
        // line has none of them: only scheme, host and path may reach the log. The body is a
        // complete document, yet it must not be accepted.
        QTest::newRow("302 with the document as its body")
            << httpReply("HTTP/1.1 302 Found", "Location: http://user:pw@elsewhere.example/server_ip.xml?token=abc#x\r\n", document)
            << false
            << "@url@ answered 302 Found, a redirect to http://elsewhere.example/server_ip.xml: redirects are not followed, "
               "the reply was dropped.";
        // A relative target is logged in full, resolved against the address that was asked.
        QTest::newRow("302 for a game file")
            << httpReply("HTTP/1.1 302 Found", "Location: /mirror/data.bin\r\n", "moved") << true
            << "@url@ answered 302 Found, a redirect to @base@/mirror/data.bin: redirects are not followed, the reply was dropped.";
        // The length announced is that of the whole document, but only 20 bytes follow, so the
        // closed connection counts as an error and not as the end of the body.
        QTest::newRow("body cut short") << httpReply("HTTP/1.1 200 OK", "", document.left(20), document.size()) << false
                                        << "@url@ failed: Connection closed (RemoteHostClosedError).";
    }
    void failedTransfersLogTheirReason()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, toFile);
        QFETCH(QString, line);
        TestFolder folder;
        ReplyQueueServer server({response});
        const QString address = server.url() + "/tavrix/server_ip.xml";
        // Both kinds of transfer are given a query, while the expected line is built from the
        // address without it, so a logged query would fail the test.
        Transfer transfer(toFile ? new FileDownloader(QUrl(address + "?email=racer%40example.org"), folder.filePath("data.bin"))
                                 : new FileDownloader(QUrl(address + "?email=racer%40example.org"), TransferLimits::masterService));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.events.last(), QString("downloaded"));
        QVERIFY(transfer.events.contains("error"));
        QCOMPARE(transfer.downloader->failure(), FileDownloader::Failure::Server);
        QVERIFY(transfer.downloader->downloadedData().isEmpty());
        QVERIFY(!QFile::exists(folder.filePath("data.bin")));
        QCOMPARE(folder.logLines(), QStringList{"Network !! " + line.replace("@url@", address).replace("@base@", server.url())});
    }

    void refusedConnectionIsLogged()
    {
        TestFolder folder;
        // Listening and closing again yields a port number that was free a moment ago, so the
        // connection is refused at once instead of running into a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString address = "http://127.0.0.1:" + QString::number(closed.serverPort()) + "/tavrix/server_ip.xml";
        closed.close();
        Transfer transfer(new FileDownloader(QUrl(address), TransferLimits::masterService));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.downloader->failure(), FileDownloader::Failure::Server);
        QCOMPARE(folder.logLines(), QStringList{"Network !! " + address + " failed: Connection refused (ConnectionRefusedError)."});
    }

    // The client does not know the certificate, so the transfer must fail during the handshake,
    // before any reply exists. The query again must stay out of the log.
    void tlsHandshakeReasonIsLogged()
    {
        TestFolder folder;
        UntrustedTlsServer server(folder.path());
        if (!server.made)
            QSKIP("no openssl program to make a certificate with");
        const QString address = server.url() + "/tavrix/server_ip.xml";
        Transfer transfer(new FileDownloader(QUrl(address + "?key=1"), TransferLimits::masterService));
        QVERIFY(transfer.wait());
        QCOMPARE(transfer.downloader->failure(), FileDownloader::Failure::Server);
        const QStringList lines = folder.logLines();
        QCOMPARE(lines.size(), 1);
        // Only the fixed parts of the line are compared; the wording between them comes from Qt
        // and the TLS library and may differ between systems.
        QVERIFY2(lines[0].startsWith("Network !! " + address + " failed: ")
                     && lines[0].contains("(SslHandshakeFailedError); the TLS handshake failed: ")
                     && lines[0].contains("self-signed"),
                 qPrintable(lines[0]));
    }

    // A server that drips just fast enough for the stall rule is cut at the deadline: a
    // document and a web service request side by side, so the test waits the deadline once.
    void drippedDocumentsEndAtTheDeadline()
    {
        TestFolder folder;
        QVERIFY(writeFile(folder.filePath("server/content/server_ip.xml"), "<servers/>"));
        RefServerProcess server(folder.filePath("server"));
        const QString service = "/quillan-race-core/Engine.svc/GetServerInformation";
        // 40 bytes a second: 1 KiB in under 30 s, and 1 MiB in over seven hours.
        server.rule({{"path", "/tavrix/server_ip.xml"}, {"endless", true}, {"dripMs", 25}});
        server.rule({{"path", service}, {"endless", true}, {"dripMs", 25}});
        QElapsedTimer timer;
        timer.start();
        // The document must be started before waitForBody() blocks, so that both deadlines run at
        // the same time. By the time the document is waited for, its own 60 s are nearly over.
        Transfer document(new FileDownloader(QUrl(server.url() + "/tavrix/server_ip.xml"), TransferLimits::masterService));
        QVERIFY(PendingReply::get(QNetworkRequest(QUrl(server.url() + service))).waitForBody().isEmpty());
        QVERIFY(document.wait());
        qInfo() << "both ended after" << timer.elapsed() << "ms";
        QCOMPARE(document.errorText, QString("download_too_slow"));
        QCOMPARE(document.downloader->failure(), FileDownloader::Failure::Server);
        QVERIFY(document.downloader->downloadedData().isEmpty());
        const QStringList lines = folder.logLines();
        const QString tail = " did not send the whole reply within 60 s: the request was given up.";
        QCOMPARE(lines.size(), 2);
        // The two requests end at almost the same moment, so their lines are looked up in either
        // order, and the count of two rules out any further line.
        QVERIFY(lines.contains("Network !! " + server.url() + "/tavrix/server_ip.xml" + tail));
        QVERIFY(lines.contains("Network !! " + server.url() + service + tail));
    }

    void undecodableBodiesFail_data()
    {
        const QByteArray document = "<servers><ip_server>127.0.0.1</ip_server></servers>";
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("unknown encoding") << rawReply("Content-Encoding: br\r\n", document) << "download_damaged"
                                          << " sent a body in the unknown encoding \"br\": the reply was dropped.";
        // The list is not taken apart: the whole value "gzip, gzip" is treated as one unknown
        // name, so a body compressed twice is refused and not decoded once.
        QTest::newRow("two encodings") << rawReply("Content-Encoding: gzip, gzip\r\n", document) << "download_damaged"
                                       << " sent a body in the unknown encoding \"gzip, gzip\": the reply was dropped.";
        // The body is the plain document under a gzip label, so decoding already fails at its
        // beginning.
        QTest::newRow("damaged stream") << rawReply("Content-Encoding: gzip\r\n", document) << "download_damaged"
                                        << " sent a damaged compressed body: the reply was dropped.";
        const QByteArray stream = gzipped(document);
        // A zlib stream ends with a four-byte checksum, so dropping six bytes also cuts into the
        // data before it. The announced length is that of the shortened body, so HTTP sees nothing
        // missing and only the decoder can notice the early end.
        QTest::newRow("stream cut short") << rawReply("Content-Encoding: deflate\r\n", stream.left(stream.size() - 6))
                                          << "The connection closed before the whole file arrived."
                                          << " ended its compressed body before the end of the stream: the reply was dropped.";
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

    // The counterpart of the cut stream above: the same encoding sent whole has to give back the
    // document unchanged.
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

    // Covers both kinds of target, because the scheme has to be refused for either. Qt's network
    // access can read file and data addresses by itself, so without the refusal those rows would
    // succeed.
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
        // The refusal is decided from the address alone, so no server is started. It still has to
        // arrive as error and then downloaded, like any other failed transfer, so that callers
        // need no separate path for it.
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
        // The first document sets a cookie valid for every path. The picture and the second fetch
        // of the document would each carry it if it were kept, and since every round makes a new
        // downloader, a store shared between them would show as well.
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

    // Four bytes a second make 120 bytes in 30 s, under the 1 KiB required, although the
    // connection is never silent: a timeout that any arriving byte restarts would not end this
    // transfer. The whole 16 KiB would take over an hour.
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
        // The lower bound allows for a timer that fires slightly early, and the upper one shows
        // that the stall rule ended the transfer and not the 60 s deadline.
        QVERIFY2(elapsed >= TransferLimits::stallTimeoutMs - 100 && elapsed < TransferLimits::stallTimeoutMs + 5000,
                 qPrintable(QString::number(elapsed)));
        QVERIFY(!QFile::exists(folder.filePath("game.bin")));
        QCOMPARE(folder.logLines(), QStringList{"Network !! " + url + " sent less than 1 KiB in 30 s: the request was given up."});
        server.reset();
    }
};

// Creates an application object without a GUI, so the tests run without a display while the event
// loop still works. The moc file has to be included after the class, because a Q_OBJECT class
// defined in a source file gets its meta-object code that way.
QTEST_GUILESS_MAIN(TestFileDownloader)
#include "test_filedownloader.moc"
