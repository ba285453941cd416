/*
 * Drives a reference server process over HTTP and compares its answers byte by byte with a file
 * whose content the tests can compute themselves. Qt Test calls init before each test function and
 * each data row, so folder, server and client start anew and no rule or recorded request carries
 * over. The data functions fill tables that the functions of the same name fetch row by row. Most
 * tests first fetch the whole answer, then send a range and compare the two. Where the recorded
 * requests are counted, the server is reset in between so that the first fetch does not count.
 */
#include "httpclient.h"
#include "refserverprocess.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

// The reference server's files in byte ranges: 206 and 416, If-Range on ETag and Last-Modified,
// and how ranges meet the misbehaviour rules.
namespace {

const QString filePath = QStringLiteral("/files/big.bin");
// A little more than three of the server's 1 MiB pieces.
const qint64 fileSize = (3 << 20) + 5;

// Byte i depends on i * 13, which repeats after 256 bytes, and on i / 509, which shifts that
// pattern. Without the second term all 1 MiB pieces would begin alike, and a piece sent from the
// wrong offset would pass. With it, bytes 1048576 apart differ by 12 or 13. Another seed changes
// every byte but not the size.
QByteArray fileContent(char seed = 0)
{
    QByteArray content(int(fileSize), '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 13 + i / 509 + seed);
    return content;
}

} // namespace

class TestRefServerRanges : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    std::unique_ptr<RefServerProcess> server;
    std::unique_ptr<HttpClient> client;
    const QByteArray content = fileContent();

    // An empty ifRange sends no If-Range header at all, rather than one with an empty value.
    HttpAnswer getRange(const QByteArray &range, const QByteArray &ifRange = QByteArray())
    {
        QList<QNetworkReply::RawHeaderPair> headers{{"Range", range}};
        if (!ifRange.isEmpty())
            headers.append({"If-Range", ifRange});
        return client->get(filePath, headers);
    }

private slots:
    void init()
    {
        folder.reset(new TestFolder);
        QDir(folder->path()).mkpath("files");
        folder->write("files/big.bin", content);
        server.reset(new RefServerProcess(folder->path()));
        client.reset(new HttpClient(server->url()));
        QVERIFY(server->isRunning());
    }

    // Reverse order of init: the server was started on the folder's path, so it goes before the
    // folder does.
    void cleanup()
    {
        client.reset();
        server.reset();
        folder.reset();
    }

    void rangesOfAFile_data()
    {
        // The types in the rows must match these columns exactly, or Qt Test aborts. Hence
        // qint64(0) instead of 0, and QByteArray around literals, which would otherwise be stored
        // as QString.
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first"); // of the bytes answered; -1 for a refusal
        QTest::addColumn<qint64>("last");
        const QByteArray size = QByteArray::number(fileSize);
        const QByteArray lastByte = QByteArray::number(fileSize - 1);
        QTest::newRow("first ten bytes") << QByteArray("bytes=0-9") << 206 << qint64(0) << qint64(9);
        // The border lies at 1048576, so the 21 bytes are 6 from the end of the first piece and 15
        // from the start of the second.
        QTest::newRow("across two pieces") << QByteArray("bytes=1048570-1048590") << 206 << qint64(1048570)
                                           << qint64(1048590);
        QTest::newRow("to the end") << QByteArray("bytes=2000000-") << 206 << qint64(2000000) << fileSize - 1;
        QTest::newRow("the last byte") << "bytes=" + lastByte + "-" << 206 << fileSize - 1 << fileSize - 1;
        QTest::newRow("past the end is cut at the end") << QByteArray("bytes=10-99999999") << 206 << qint64(10)
                                                        << fileSize - 1;
        // A suffix counts from the end: the last 10 of 3145733 bytes are 3145723 to 3145732.
        QTest::newRow("suffix") << QByteArray("bytes=-10") << 206 << fileSize - 10 << fileSize - 1;
        QTest::newRow("suffix longer than the file") << QByteArray("bytes=-99999999") << 206 << qint64(0)
                                                     << fileSize - 1;
        QTest::newRow("unit in capitals") << QByteArray("Bytes=0-9") << 206 << qint64(0) << qint64(9);
        // The second range starts at the file's size, one past its last byte. Only 0-1 remains, so
        // the answer is an ordinary single range; two ranges that both fit, as in the last row,
        // get the whole file.
        QTest::newRow("an unsatisfiable range is left out") << "bytes=0-1," + size + "-" << 206 << qint64(0)
                                                            << qint64(1);
        QTest::newRow("starts at the end") << "bytes=" + size + "-" << 416 << qint64(-1) << qint64(-1);
        QTest::newRow("empty suffix") << QByteArray("bytes=-0") << 416 << qint64(-1) << qint64(-1);
        QTest::newRow("not a range") << QByteArray("bytes=abc") << 416 << qint64(-1) << qint64(-1);
        QTest::newRow("backwards") << QByteArray("bytes=5-2") << 416 << qint64(-1) << qint64(-1);
        // A unit the server does not know makes it ignore the header, while a malformed range in
        // bytes is refused with 416.
        QTest::newRow("another unit") << QByteArray("items=0-9") << 200 << qint64(0) << fileSize - 1;
        QTest::newRow("several ranges") << QByteArray("bytes=0-1,5-6") << 200 << qint64(0) << fileSize - 1;
    }

    void rangesOfAFile()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const HttpAnswer whole = client->get(filePath);
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.header("Accept-Ranges"), QByteArray("bytes"));
        QVERIFY(!whole.header("ETag").isEmpty());
        QVERIFY(!whole.header("Last-Modified").isEmpty());
        // Forgets the fetch above, so that the range request is the only one recorded further
        // down.
        server->reset();

        const HttpAnswer answer = getRange(range);
        QCOMPARE(answer.status, status);
        const QByteArray contentRange = answer.header("Content-Range");
        if (status == 416) {
            QCOMPARE(contentRange, "bytes */" + QByteArray::number(fileSize));
            QVERIFY(answer.header("ETag").isEmpty());
        } else {
            QCOMPARE(answer.body.size(), int(last - first + 1));
            QVERIFY(answer.body == content.mid(int(first), int(last - first + 1)));
            QCOMPARE(answer.announcedLength, last - first + 1);
            QCOMPARE(answer.header("ETag"), whole.header("ETag"));
            QCOMPARE(answer.header("Last-Modified"), whole.header("Last-Modified"));
            // For bytes=0-9 this expects "bytes 0-9/3145733". A whole answer must carry no
            // Content-Range.
            QCOMPARE(contentRange, status == 206 ? QByteArray("bytes %1-%2/%3")
                                                       .replace("%1", QByteArray::number(first))
                                                       .replace("%2", QByteArray::number(last))
                                                       .replace("%3", QByteArray::number(fileSize))
                                                 : QByteArray());
        }
        // Recorded with what was answered, whether the library or the route refused it.
        const QJsonArray requests = server->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0)["headers"]["Range"].toString(), QString(range));
        QCOMPARE(requests.at(0)["status"].toInt(), status);
        QCOMPARE(qint64(requests.at(0)["bodyBytes"].toDouble()), qint64(answer.body.size()));
    }

    void ifRangeResumesOnlyTheSameVersion_data()
    {
        QTest::addColumn<QString>("validator"); // "etag", "date" or the value sent
        QTest::addColumn<int>("status");
        QTest::newRow("its ETag") << "etag" << 206;
        QTest::newRow("its Last-Modified") << "date" << 206;
        QTest::newRow("another ETag") << "\"0-0\"" << 200;
        QTest::newRow("its ETag made weak") << "weak" << 200;
        QTest::newRow("another date") << "Thu, 01 Jan 1970 00:00:00 GMT" << 200;
    }

    void ifRangeResumesOnlyTheSameVersion()
    {
        QFETCH(QString, validator);
        QFETCH(int, status);
        const HttpAnswer whole = client->get(filePath);
        // Three words stand for values known only after the fetch; any other validator is sent as
        // it is written in the row.
        QByteArray ifRange = validator.toUtf8();
        if (validator == "etag")
            ifRange = whole.header("ETag");
        else if (validator == "weak")
            ifRange = "W/" + whole.header("ETag");
        else if (validator == "date")
            ifRange = whole.header("Last-Modified");

        const HttpAnswer answer = getRange("bytes=1000-", ifRange);
        QCOMPARE(answer.status, status);
        QVERIFY(answer.body == content.mid(status == 206 ? 1000 : 0));
        QCOMPARE(answer.header("Content-Range").isEmpty(), status == 200);
    }

    void aChangedFileIsSentWhole()
    {
        const HttpAnswer before = client->get(filePath);
        // Same size, within the same second: the tag still tells the versions apart.
        const QByteArray changed = fileContent(1);
        folder->write("files/big.bin", changed);
        const HttpAnswer after = client->get(filePath);
        QVERIFY(after.header("ETag") != before.header("ETag"));

        // With the outdated tag the new file comes whole from byte 0; a 206 here would let a
        // client join old and new bytes.
        const HttpAnswer resumed = getRange("bytes=1000-", before.header("ETag"));
        QCOMPARE(resumed.status, 200);
        QVERIFY(resumed.body == changed);
        QCOMPARE(getRange("bytes=1000-", after.header("ETag")).status, 206);
    }

    void aCutDownloadResumesToTheWholeFile()
    {
        // Cut at half, then resumed from what arrived: together exactly the file, no byte twice.
        const qint64 half = fileSize / 2;
        const QByteArray etag = client->get(filePath).header("ETag");
        server->rule({{"path", filePath}, {"cutAfter", double(half)}});
        const HttpAnswer cut = client->rawGet(filePath.toUtf8());
        QCOMPARE(cut.status, 200);
        QCOMPARE(cut.body.size(), int(half));
        // The cut has to be lifted first: the rest is 1572867 bytes, one more than the 1572866
        // that the cut lets through.
        server->rule({{"path", filePath}});
        server->reset();

        // Offsets count from zero, so the number of bytes received is also the offset of the first
        // one missing.
        const HttpAnswer rest = getRange("bytes=" + QByteArray::number(cut.body.size()) + "-", etag);
        QCOMPARE(rest.status, 206);
        QVERIFY(cut.body + rest.body == content);
        const QJsonArray requests = server->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(qint64(requests.at(0)["bodyBytes"].toDouble()), fileSize - half);
    }

    // The 500 bytes count from the start of the range: 1000 to 1499 arrive. The announced length
    // stays that of the full range, 3144733, which shows the client that the body is short, while
    // the record holds what was really sent.
    void aCutCountsTheBytesOfTheRange()
    {
        server->rule({{"path", filePath}, {"cutAfter", 500}});
        const HttpAnswer answer = getRange("bytes=1000-");
        QCOMPARE(answer.status, 206);
        QCOMPARE(answer.announcedLength, fileSize - 1000);
        QVERIFY(answer.body == content.mid(1000, 500));
        QCOMPARE(qint64(server->requests().last()["bodyBytes"].toDouble()), qint64(500));
    }

    void rangesAreOnlyForAFilesWholeAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<int>("status");
        QTest::newRow("another status") << filePath << QJsonObject{{"status", 503}} << 503;
        QTest::newRow("a body of the test's choosing") << filePath << QJsonObject{{"body", "0123456789abcdef"}} << 200;
        QTest::newRow("an empty body") << filePath << QJsonObject{{"empty", true}} << 200;
        QTest::newRow("an error page") << filePath << QJsonObject{{"html", true}} << 502;
        QTest::newRow("a missing file") << "/files/missing.bin" << QJsonObject() << 404;
        QTest::newRow("the web service") << "/quillan-race-core/Engine.svc/GetServerInformation" << QJsonObject() << 200;
    }

    void rangesAreOnlyForAFilesWholeAnswer()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, rule);
        QFETCH(int, status);
        // Rows with an empty rule leave the server as it is; the others apply to both requests
        // below, so the two bodies can be compared.
        if (!rule.isEmpty()) {
            rule.insert("path", path);
            server->rule(rule);
        }
        const HttpAnswer whole = client->get(path);
        const HttpAnswer answer = client->get(path, {{"Range", "bytes=2-5"}});
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.body, whole.body);
        QVERIFY(answer.header("Content-Range").isEmpty());
        QVERIFY(answer.header("ETag").isEmpty());
    }

    void aPartialAnswerIsLogged()
    {
        getRange("bytes=0-9");
        getRange("bytes=-0");
        const QString output = QString::fromUtf8(folder->read("refserver-output.txt"));
        // The line break is part of the text looked for, so nothing may follow the range here, nor
        // the status in the refusal below.
        QVERIFY2(output.contains("refserver: GET /files/big.bin -> 206, bytes 0-9\n"), qPrintable(output));
        QVERIFY2(output.contains("refserver: GET /files/big.bin -> 416\n"), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestRefServerRanges)
#include "test_refserver_ranges.moc"
