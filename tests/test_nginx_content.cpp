/*
 * Runs the file check and the base game installation against a running nginx, then compares the
 * folders on disk, the log lines and nginx's record of requests with what is expected. init()
 * gives a test its own folder, desktop, data object and server, which the helpers reach through
 * the fields. File check tests publish files with served(), place the player's with local(), build
 * the manifest and call check(); installation tests go through startInstallation(). The manifest
 * describes host/game at the moment it is built, so a file removed afterwards is one the manifest
 * promises and the host lacks.
 */
#include "basegameinstallation.h"
#include "foldersnapshot.h"
#include "httpclient.h"
#include "launchersettings.h"
#include "localdata.h"
#include "manifesttool.h"
#include "nginxserver.h"
#include "randombytes.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "ziparchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

// The file check and the base game installation against nginx, configured as the README shows
// operators: the manifest compressed and chunked, game files and the archive with their length,
// ETag and byte ranges, nginx's own error pages. The host's folder is host/: manifest.bin,
// game/ and GameBaseFiles.zip; the player's game folder is game/.
class TestNginxContent : public QObject
{
    Q_OBJECT

    TestFolder *folder = nullptr;
    ScriptedDesktop *desktop = nullptr;
    LocalData *data = nullptr;
    NginxServer *nginx = nullptr;
    QString url;

    // The closing slash is part of the value: callers append relative paths directly, and the
    // expected log lines are built the same way.
    QString game() const { return folder->filePath("game") + "/"; }
    // A failing QVERIFY in a helper marks the test as failed but returns from the helper only, so
    // the calling test still runs on.
    void served(const QString &path, const QByteArray &content)
    {
        QVERIFY(writeFile(folder->filePath("host/game/" + path), content));
    }
    void local(const QString &path, const QByteArray &content) { QVERIFY(writeFile(game() + path, content)); }

    void buildManifest(const QStringList &options = {})
    {
        // The leading :: is needed because this member hides the free function of the same name.
        // An empty result means success; otherwise the text becomes the failure message.
        const QString errors
            = ::buildManifest(folder->filePath("host/game"), folder->filePath("host/manifest.bin"), options);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // attributesChecksum is filled in by FileChecker; repairsADamagedFolder() compares it with the
    // MD5 of GLOBAL/attributes.bin.
    bool check(QString &attributesChecksum)
    {
        return data->FileChecker(url + "/manifest.bin", url + "/game/", attributesChecksum);
    }

    // The requests nginx answered, as "TARGET STATUS", sorted: downloads may run side by side.
    QStringList answered(int atLeast)
    {
        // Repeated requests stay in the list as repeated lines, so a file fetched twice breaks an
        // exact comparison.
        QStringList lines;
        for (const NginxServer::Request &request : nginx->requests(atLeast))
            lines.append(request.target + ' ' + QString::number(request.status));
        lines.sort();
        return lines;
    }

    // Returns an Installation the caller owns, or nullptr when installBaseGame() refuses to start.
    // The caller must check for null before waiting for an outcome.
    Installation *startInstallation(const QString &archive)
    {
        QDir().mkpath(folder->filePath("installed"));
        // Both answers have to be queued before installBaseGame() runs, since it asks its question
        // and opens the folder dialog during the call.
        desktop->answers.enqueue(true);
        desktop->folderAnswers.enqueue(folder->filePath("installed"));
        // Created before the start, so that its finished and failed counts cover the whole run.
        auto *installation = new Installation(*data);
        if (!data->installBaseGame(url + archive)) {
            delete installation;
            return nullptr;
        }
        return installation;
    }

private slots:
    void initTestCase()
    {
        // Qt needs this explicit registration when resources live in a static library, where the
        // linker may otherwise drop them.
        Q_INIT_RESOURCE(resources);
        Q_INIT_RESOURCE(translations);
    }

    void init()
    {
        // The order matters: LocalData takes the desktop, and nginx is started on a folder that
        // must already be there.
        folder = new TestFolder;
        desktop = new ScriptedDesktop;
        data = new LocalData(desktop);
        nginx = new NginxServer;
        QDir().mkpath(folder->filePath("host/game"));
        url = nginx->start(folder->filePath("host"));
        // Failing in init() keeps the test function from running without a server.
        QVERIFY(!url.isEmpty());
        // The same content on both sides makes the program up to date, so it is not among the
        // downloads the tests list. It still has to exist locally, as path_to_game below names it
        // and so tells the check where the game folder is.
        served("nfsw.exe", "the game program");
        local("nfsw.exe", "the game program");
        updateSettingsLauncher("path_to_game", game() + "nfsw.exe");
    }

    // Deletes in the reverse order of init(): data was given the desktop, and the folder goes last
    // because the server's files lie in it.
    void cleanup()
    {
        delete nginx;
        delete data;
        delete desktop;
        delete folder;
    }

    void hostAnswersAsOperatorsAreTold_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("encoding"); // content and transfer encoding, as sent
        QTest::newRow("the manifest compressed, in chunks") << "/manifest.bin" << QByteArray() << 200 << "gzip chunked";
        // The expected text is two fields joined by a blank, so a lone blank means that neither a
        // content nor a transfer encoding was sent.
        QTest::newRow("a game file as it is") << "/game/GLOBAL/big.bin" << QByteArray() << 200 << " ";
        QTest::newRow("a game file's range") << "/game/GLOBAL/big.bin" << QByteArray("bytes=1000-") << 206 << " ";
        QTest::newRow("a folder without its slash: no redirect") << "/game/GLOBAL" << QByteArray() << 404 << " ";
        QTest::newRow("a folder") << "/game/GLOBAL/" << QByteArray() << 404 << " ";
    }

    void hostAnswersAsOperatorsAreTold()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QString, encoding);
        // The size is 3145731 bytes, so the range from byte 1000 has to bring 3144731.
        const QByteArray big = randomBytes(3 * 1024 * 1024 + 3);
        served("GLOBAL/big.bin", big);
        buildManifest();
        nginx->forgetRequests();

        HttpClient client(url);
        // Without a range in the row no Range header is sent at all, which is what makes nginx
        // answer 200 with the whole file.
        const HttpAnswer answer = range.isEmpty() ? client.get(target) : client.get(target, {{"Range", range}});
        QCOMPARE(answer.status, status);
        QVERIFY(answer.header("Location").isEmpty());
        const QList<NginxServer::Request> requests = nginx->requests(1);
        QCOMPARE(requests.size(), 1);
        // The encodings come from nginx's record rather than from the body, which the next check
        // compares with the plain manifest file and which is therefore already decoded.
        QCOMPARE(requests[0].contentEncoding + ' ' + requests[0].transferEncoding, encoding);
        if (target == "/manifest.bin")
            QCOMPARE(answer.body, folder->read("host/manifest.bin"));
        if (target.endsWith("big.bin")) {
            // The 206 answer starts at byte 1000, so body, announced length and bytes sent are all
            // measured from there; a 200 is measured from 0.
            const int first = status == 206 ? 1000 : 0;
            QVERIFY(answer.body == big.mid(first));
            QCOMPARE(answer.announcedLength, qint64(big.size() - first));
            // A weak ETag would begin with W/ instead of the quote. Only a strong one may be used
            // with If-Range to continue a partial download.
            QVERIFY(answer.header("ETag").startsWith('"'));
            QCOMPARE(requests[0].bodyBytes, qint64(big.size() - first));
        }
    }

    // Puts one file in each state the check has to tell apart: unchanged, cut short, wrong,
    // missing along with its folder, allowed to differ, and obsolete.
    void repairsADamagedFolder()
    {
        const QByteArray big = randomBytes(3 * 1024 * 1024 + 17, 2);
        served("GLOBAL/attributes.bin", "attributes");
        served("GLOBAL/big.bin", big);
        served("GLOBAL/wrong.bin", "right content");
        served("Sound/New/deep.bin", randomBytes(70000, 3));
        served("Sound/settings.ini", "the server's settings");
        // The settings file is listed as non-strict, so the player's version must survive, while
        // old.dll is to be deleted although the host has no such file.
        buildManifest({"--non-strict", "Sound/settings.ini", "--delete", "old.dll"});
        local("GLOBAL/attributes.bin", "attributes");
        // Half of the file is there, yet the request list below expects status 200 and not 206:
        // the file is fetched anew, not continued.
        local("GLOBAL/big.bin", big.left(big.size() / 2));
        // Both contents are 13 bytes long, so the size gives nothing away and only the checksum
        // shows the difference.
        local("GLOBAL/wrong.bin", "wrong content");
        local("Sound/settings.ini", "the player's settings");
        local("old.dll", "obsolete");
        nginx->forgetRequests();

        QString attributesChecksum;
        QVERIFY(check(attributesChecksum));
        QCOMPARE(attributesChecksum,
                 QString(QCryptographicHash::hash("attributes", QCryptographicHash::Md5).toHex()));
        // The host's folder is the model for the result, with the non-strict file as the one
        // exception. It has no old.dll, so the comparison also proves the deletion.
        FolderSnapshot expected = snapshotOf(folder->filePath("host/game"));
        expected["Sound/settings.ini"] = "the player's settings";
        QCOMPARE(snapshotOf(game()), expected);
        QCOMPARE(folder->logLines().last(), QString("FileChecker | end"));
        // The unchanged attributes.bin and nfsw.exe and the non-strict settings.ini must not be
        // requested.
        QCOMPARE(answered(4), QStringList({"/game/GLOBAL/big.bin 200", "/game/GLOBAL/wrong.bin 200",
                                           "/game/Sound/New/deep.bin 200", "/manifest.bin 200"}));
        const QList<NginxServer::Request> requests = nginx->requests();
        // The comparison above has already found this target in the record, so the search cannot
        // end at end().
        const auto manifest = std::find_if(requests.begin(), requests.end(),
                                           [](const NginxServer::Request &request) { return request.target == "/manifest.bin"; });
        QCOMPARE(manifest->contentEncoding, QString("gzip"));

        // Repaired: the next check only fetches the manifest.
        nginx->forgetRequests();
        QVERIFY(check(attributesChecksum));
        QCOMPARE(answered(1), QStringList{"/manifest.bin 200"});
        QCOMPARE(snapshotOf(game()), expected);
    }

    void aFileTheHostLacksFailsTheCheck()
    {
        served("GLOBAL/gone.bin", "never published");
        buildManifest();
        // Removed only after the manifest was built; the other way round the manifest would not
        // mention the file and the check would pass.
        QFile::remove(folder->filePath("host/game/GLOBAL/gone.bin"));
        nginx->forgetRequests();

        QString attributesChecksum;
        QVERIFY(!check(attributesChecksum));
        QCOMPARE(data->fileCheckFault, LocalData::FileCheckFault::Server);
        const QString path = game() + "GLOBAL/gone.bin";
        const QString checksum = QCryptographicHash::hash("never published", QCryptographicHash::Md5).toHex();
        // The left checksum is empty because there is no local file to hash; the right one is the
        // manifest's.
        QCOMPARE(folder->logLines().last(), asLogged("FileChecker::updating | но файл '" + path
                                                     + "' так и не обновился | '' != '" + checksum + "'"));
        // nginx's error page never stands for the file.
        QCOMPARE(QDir(game() + "GLOBAL").entryList(QDir::Files | QDir::Hidden), QStringList());
        // contains() leaves open how often the missing file was asked for.
        QVERIFY(answered(2).contains("/game/GLOBAL/gone.bin 404"));
    }

    // Publishes f00 to f39 and then removes f30. The log must hold 126 lines besides the network
    // one: 1 for the folder, 4 for each of the 30 files that arrive, and 5 for f30. Nothing is
    // logged for f31 to f39, because the check stops at the failure.
    void filesFetchedAheadComeAtTheirRecords()
    {
        // nginx answers faster than records are handled, so most files arrive ahead of their
        // records; every line still comes at its record, and a file the host lacks fails at its own.
        const QString g = game();
        const QString u = "FileChecker::updating | ";
        QStringList expected{u + "создание директории '" + g + "Data/'"};
        for (int i = 0; i < 40; ++i) {
            // Padding to two digits, as in f07, makes the order by name the same as the order by
            // number.
            const QString path = QString("Data/f%1.bin").arg(i, 2, 10, QChar('0'));
            // Sizes grow from 20000 to 59000 bytes, and the second argument differs from file to
            // file.
            const QByteArray content = randomBytes(20000 + 1000 * i, 10 + i);
            const QString md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
            served(path, content);
            if (i > 30)
                continue;
            expected << u + "скачивание файла '" + g + path + "' | '' != '" + md5 + "'" << u + "'" + g + path + "' скачался";
            if (i < 30) {
                expected << u + "файл '" + g + path + "' создан (" + md5 + ")" << "FileChecker | '" + g + path + "' (" + md5 + ") ok";
            } else {
                expected << "FileChecker !! '" + g + path
                                + "' was not received: the file host answered with an error or not at all"
                         << u + "файл '" + g + path + "' создан ()"
                         << u + "но файл '" + g + path + "' так и не обновился | '' != '" + md5 + "'";
            }
        }
        buildManifest();
        QFile::remove(folder->filePath("host/game/Data/f30.bin"));
        nginx->forgetRequests();
        // Clears the lines logged so far, since the whole log is compared below.
        data->resetLog();

        QString attributesChecksum;
        QVERIFY(!check(attributesChecksum));
        QCOMPARE(data->fileCheckFault, LocalData::FileCheckFault::Server);
        // The network layer's line comes whenever the transfer ends, ahead of the record or at it.
        const QStringList lines = folder->logLines();
        // The lookahead keeps the lines that do not begin with the network prefix. Their order is
        // compared exactly; the network line has no fixed place, so it is counted on its own.
        QCOMPARE(lines.filter(QRegularExpression("^(?!Network !! )")), asLogged(expected));
        QCOMPARE(lines.filter(QRegularExpression("^Network !! ")).size(), 1);
        QVERIFY(lines.filter(QRegularExpression("^Network !! ")).first().endsWith("/game/Data/f30.bin answered 404 Not Found."));
        // Exactly f00 to f29 remain: neither an error page for f30 nor a later file fetched ahead
        // may be left in the folder, hidden or not.
        QCOMPARE(QDir(g + "Data").entryList(QDir::Files | QDir::Hidden).size(), 30);
        QVERIFY(!QFileInfo::exists(g + ".tavrix-ahead"));
        // Each file asked for once; those after the failing one may have been fetched ahead.
        QStringList requests = answered(32);
        QVERIFY(requests.contains("/game/Data/f30.bin 404"));
        QCOMPARE(requests.filter(QRegularExpression(" 200$")).size(), requests.size() - 1);
        // removeDuplicates() returns how many entries it removed and changes the list, so it comes
        // after the other checks.
        QCOMPARE(requests.removeDuplicates(), 0);
    }

    void installsTheBaseGame()
    {
        const QByteArray program = randomBytes(3 * 1024 * 1024 + 5, 4);
        QVERIFY(ZipArchive::make(folder->filePath("host/GameBaseFiles.zip"),
                                 {{"nfsw.exe", program, 0, 0},
                                  {"GLOBAL/attributes.bin", "attributes"},
                                  {"Sound/", {}},
                                  {"readme.txt", "readme"}}));
        const qint64 archiveSize = QFileInfo(folder->filePath("host/GameBaseFiles.zip")).size();
        nginx->forgetRequests();

        // As a local it is destroyed before cleanup() deletes the data object it was made from.
        std::unique_ptr<Installation> installation(startInstallation("/GameBaseFiles.zip"));
        QVERIFY(installation);
        QVERIFY(installation->waitForOutcome());
        QCOMPARE(installation->finished.count(), 1);
        QCOMPARE(installation->failed.count(), 0);
        // The Sound folder has to appear although the archive holds nothing in it, and no part of
        // the archive itself may stay behind.
        QCOMPARE(snapshotOf(folder->filePath("installed")),
                 FolderSnapshot({{"nfsw.exe", program},
                                 {"GLOBAL", "<folder>"},
                                 {"GLOBAL/attributes.bin", "attributes"},
                                 {"Sound", "<folder>"},
                                 {"readme.txt", "readme"}}));
        QCOMPARE(getSettingsLauncher("path_to_game"), folder->filePath("installed") + "/nfsw.exe");
        // Every request was for the archive and answered; the whole of it came at least once.
        const QList<NginxServer::Request> requests = nginx->requests(1);
        QVERIFY(!requests.isEmpty());
        qint64 whole = 0;
        for (const NginxServer::Request &request : requests) {
            QCOMPARE(request.target, QString("/GameBaseFiles.zip"));
            QVERIFY2(request.status == 200 || request.status == 206, qPrintable(QString::number(request.status)));
            // A 206 counts as 0, so only complete answers compete for the maximum. If the archive
            // had come in ranges alone, whole would stay 0 and the last comparison would fail.
            whole = std::max(whole, request.status == 200 ? request.bodyBytes : 0);
        }
        QCOMPARE(whole, archiveSize);
    }

    // No archive is made here, so nginx answers 404.
    void aMissingArchiveFailsTheInstallation()
    {
        std::unique_ptr<Installation> installation(startInstallation("/GameBaseFiles.zip"));
        QVERIFY(installation);
        QVERIFY(installation->waitForOutcome(2));
        QCOMPARE(installation->finished.count(), 0);
        // Skips the texts of the question and the folder dialog that startInstallation() answered,
        // leaving the two error messages.
        const QStringList shown = desktop->texts().mid(2);
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.at(0).startsWith(LocalData::tr("download_error_reason")), qPrintable(shown.at(0)));
        QCOMPARE(shown.at(1), LocalData::tr("reinstall_unpack_error"));
        // The folder itself exists, made by startInstallation(), but nginx's error page must not
        // have been stored in it.
        QCOMPARE(snapshotOf(folder->filePath("installed")), FolderSnapshot());
        QVERIFY(answered(1).contains("/GameBaseFiles.zip 404"));
    }
};

QTEST_GUILESS_MAIN(TestNginxContent)
#include "test_nginx_content.moc"
