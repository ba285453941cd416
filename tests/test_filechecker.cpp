/*
 * Runs LocalData::FileChecker() against a local server process and compares what it leaves behind:
 * files, log lines, status texts, dialogs and the requests the server took in. For each test,
 * init() makes a new folder, server and LocalData; the test then fills the server's side with
 * served() and the player's with local(), builds the manifest, and calls check(). The manifest
 * holds checksums, so it is built after the served files are written, except where a mismatch is
 * wanted. startOver() drops the traces of the setup or of an earlier run before logs or requests
 * are compared.
 */
#include "buildsettings.h"
#include "diskofitsown.h"
#include "heldrequestproxy.h"
#include "launchersettings.h"
#include "localdata.h"
#include "manifesttool.h"
#include "manifestwriter.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "transferlimits.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <algorithm>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// Lower-case hex, the form the log lines carry. A file that does not exist appears there as an
// empty string, not as the digest of empty content.
QString md5Of(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// Every file under a folder with its content, to show what a run touched.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // Keyed by relative path and sorted, so two snapshots compare equal whatever order the folders
    // were walked in. Empty folders leave no entry.
    QMap<QString, QByteArray> files;
    // Hidden files are included so that a partial download left under a dotted name shows up.
    // Links to folders are not followed, so a linked folder's content is not counted as part of
    // this one.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files.insert(QDir(root).relativeFilePath(file.fileName()),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

} // namespace

// A player's game folder in game/, the server's copy in server/files/game/ with its manifest
// in server/files/manifest.bin, served by the reference server.
class TestFileChecker : public QObject
{
    Q_OBJECT

    TestFolder *folder = nullptr;
    // Made in init() and deleted in cleanup(), so the pointers are valid only while a test runs.
    ScriptedDesktop *desktop = nullptr;
    LocalData *data = nullptr;
    RefServerProcess *server = nullptr;

    // Ends in a slash, as the log's paths are compared character by character and relative paths
    // are appended directly.
    QString game() const { return folder->filePath("game") + "/"; }

    // Writes the bytes unchanged and creates missing parent folders. A failing QVERIFY in here
    // records the failure but returns only from this helper, not from the test that called it. The
    // file is closed on return, so the server or the check then reads the whole content.
    void put(const QString &root, const QString &path, const QByteArray &content)
    {
        const QString full = folder->filePath(root + "/" + path);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // The same folder is scanned by buildManifest() and requested under /files/game/, so a file
    // changed here after the manifest was built no longer matches its listed checksum.
    void served(const QString &path, const QByteArray &content) { put("server/files/game", path, content); }
    void local(const QString &path, const QByteArray &content) { put("game", path, content); }

    // Options come in pairs of a switch and a path, for instance "--delete", "gone.txt". The tool
    // reports through the returned text, where empty means success.
    void buildManifest(const QStringList &options = {})
    {
        const QString errors
            = ::buildManifest(folder->filePath("server/files/game"), folder->filePath("server/files/manifest.bin"), options);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // attributesChecksum is an output: it receives the checksum of GLOBAL/attributes.bin, and
    // stays empty when the manifest is refused or has no records.
    bool check(QString &attributesChecksum)
    {
        return data->FileChecker(server->url() + "/files/manifest.bin", server->url() + "/files/game/", attributesChecksum);
    }
    bool check()
    {
        QString attributesChecksum;
        return check(attributesChecksum);
    }

    // Contains the manifest's own request as well, which the tests expect at index 0 because
    // nothing can be fetched before the manifest is read.
    QStringList requestedPaths()
    {
        QStringList paths;
        for (const QJsonValue &request : server->requests())
            paths.append(request.toObject().value("path").toString());
        return paths;
    }

    // A manifest of exactly these records, for orders the manifest tool never writes.
    void writeManifestOf(const QList<ManifestEntry> &records)
    {
        // An empty key ends the helper here, before a manifest is written with it.
        const QByteArray key = freshManifestKey();
        QVERIFY(!key.isEmpty());
        put("server/files", "manifest.bin",
            writeManifest(records, QByteArray::fromHex(BuildSettings::manifestSignatureHex), key));
    }

    static QString updating(const QString &text) { return "FileChecker::updating | " + text; }
    // The wording for a transfer that failed at the host. When the data cannot be stored in the
    // game folder the line ends differently, as folderThatCannotBeCreatedEndsTheCheck() shows.
    static QString notReceived(const QString &path)
    {
        return "FileChecker !! '" + path + "' was not received: the file host answered with an error or not at all";
    }
    // The check's own lines: a failed transfer's line from the network layer comes whenever the
    // transfer ends, ahead of its record or at it.
    QStringList checkLines() const { return folder->logLines().filter(QRegularExpression("^(?!Network !! )")); }
    // The network layer's lines about one address.
    QStringList networkLinesAbout(const QString &path) const
    {
        // The address is escaped because its dots would match any character, and the space after
        // it keeps a longer path with the same beginning from matching.
        return folder->logLines().filter(QRegularExpression("^Network !! " + QRegularExpression::escape(server->url() + path) + " "));
    }
    // With an empty md5 this gives "() ok", the line of a deletion record whose file is gone.
    QString okLine(const QString &path, const QString &md5) const
    {
        return "FileChecker | '" + game() + path + "' (" + md5 + ") ok";
    }
    // The lines of a download that arrived whole, from its "скачался" on.
    QStringList fetchedLines(const QString &path, const QByteArray &content) const
    {
        // These lines are the same whether the file was fetched at its record or ahead of it. What
        // precedes them depends on the old copy, so the caller adds the reason for the download
        // and the deletion lines itself.
        const QString g = game();
        return {updating("'" + g + path + "' скачался"), updating("файл '" + g + path + "' создан (" + md5Of(content) + ")"),
                okLine(path, md5Of(content))};
    }

    // Progress texts of a download come only while its own record is the one being handled.
    static void verifyStatusInRecordOrder(const QSignalSpy &status, int records)
    {
        // No translator is installed in the tests that use this, so the record text appears as its
        // source string and not as a readable sentence.
        const QRegularExpression recordText("^checking_files_the_game: (\\d+)/(\\d+)$");
        const QRegularExpression progressText("^Updating\\.\\.\\. (\\d+)/(\\d+) \\| \\d{1,3}% \\| \\d+\\.\\d MB/s$");
        // Number of the record being handled. A record text must raise it by exactly one and a
        // progress text must repeat it: after "checking_files_the_game: 3/18" an "Updating...
        // 4/18" fails, as does a record text that jumps to 5.
        int current = 0;
        for (const QList<QVariant> &signal : status) {
            const QString text = signal.at(0).toString();
            const QRegularExpressionMatch record = recordText.match(text);
            const QRegularExpressionMatch progress = progressText.match(text);
            QVERIFY2(record.hasMatch() || progress.hasMatch(), qPrintable(text));
            const QRegularExpressionMatch &match = record.hasMatch() ? record : progress;
            QCOMPARE(match.captured(2).toInt(), records);
            if (record.hasMatch())
                QCOMPARE(match.captured(1).toInt(), ++current);
            else
                QCOMPARE(match.captured(1).toInt(), current);
        }
        // Catches a run that kept the order but stopped before the last record.
        QCOMPARE(current, records);
    }

    // Requests for game files the server has taken in and not yet answered.
    int unansweredFileRequests()
    {
        int count = 0;
        for (const QJsonValue &request : server->requests()) {
            const QJsonObject object = request.toObject();
            // toInt() gives 0 for a status of zero and for one that is absent, so both count as
            // unanswered.
            if (object.value("path").toString().startsWith("/files/game/") && object.value("status").toInt() == 0)
                ++count;
        }
        return count;
    }

    // Files fetched before their record's turn wait in this folder inside the game folder. It must
    // be gone when a check ends, whether it succeeded or failed.
    bool stagingFolderExists() const { return QFileInfo::exists(game() + ".tavrix-ahead"); }

    // The game files asked for, in name order: transfers ahead run side by side.
    QStringList sortedFileRequests()
    {
        QStringList paths = requestedPaths().filter(QRegularExpression("^/files/game/"));
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Everything but the server's side and the logs.
    QMap<QString, QByteArray> playerSide() const
    {
        // The paths are relative to the test's root, so the player's files begin with "game/" and
        // the server's with "server/".
        QMap<QString, QByteArray> files = snapshot(folder->path());
        files.remove("LOG.txt");
        files.remove("LOG.old.txt");
        // keys() returns a list of its own, so entries can be removed from the map during the
        // loop.
        for (const QString &path : files.keys()) {
            if (path.startsWith("server/"))
                files.remove(path);
        }
        return files;
    }

    // The setup logs lines too, and a second check in the same test would add to the first one's
    // log and requests. Call this before each run whose complete log or request list is compared.
    // The desktop's list of dialogs is not cleared.
    void startOver()
    {
        data->resetLog();
        server->reset();
    }

private slots:
    // Resources that come from a static library are not registered by themselves; the English
    // translation is loaded from a resource path and needs this.
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        Q_INIT_RESOURCE(translations);
    }

    // Qt Test calls this before each test function and again for each data row, so rows share no
    // files, settings folder or server log. The folder is made first because the other objects and
    // paths are built on it.
    void init()
    {
        folder = new TestFolder;
        desktop = new ScriptedDesktop;
        data = new LocalData(desktop);
        QDir().mkpath(folder->filePath("server/files/game"));
        QDir().mkpath(folder->filePath("game"));
        server = new RefServerProcess(folder->filePath("server"));
        // The game program is the same on both sides, so by default each manifest has one record
        // that needs no work. That is why record counts are one higher than a test's own files
        // suggest: one served file gives "1/2" and "2/2".
        served("nfsw.exe", "the game program");
        local("nfsw.exe", "the game program");
        // FileChecker() takes no folder as an argument; this setting tells it where the game is.
        updateSettingsLauncher("path_to_game", game() + "nfsw.exe");
    }

    // Runs after a failed test too. The order is the reverse of init(): the server process goes
    // before the folder it serves from, and data before the desktop it was given.
    void cleanup()
    {
        delete server;
        delete data;
        delete desktop;
        delete folder;
    }

    // One run over nine records: two deletions, a file in place, a missing one, a read-only one, a
    // wrong one, one in a folder yet to be created, a non-strict one with the player's own
    // content, and the game program.
    void repairsAFolderInRecordOrder()
    {
        // 3145735 bytes; the odd 7 make the last block of the transfer a short one.
        const QByteArray big(3 * 1024 * 1024 + 7, 'n');
        served("GLOBAL/attributes.bin", "attributes");
        served("GLOBAL/missing.bin", "missing content");
        served("GLOBAL/readonly.bin", "new read-only content");
        served("GLOBAL/wrong.bin", "right content");
        served("NewDir/Sub/new.bin", big);
        served("Sound/nonstrict.cfg", "server settings");
        // The deletion records end up first in the manifest, in the order given. gone.txt does not
        // exist on the player's side: a deletion with nothing to delete counts as done and logs
        // just its ok line.
        buildManifest({"--non-strict", "Sound/nonstrict.cfg", "--delete", "old/obsolete.dll", "--delete", "gone.txt"});

        local("GLOBAL/attributes.bin", "attributes");
        local("GLOBAL/readonly.bin", "old read-only content");
        // On Windows a read-only file cannot be deleted as long as it carries that attribute, yet
        // the replacement has to succeed without leaving the old content.
        QVERIFY(QFile::setPermissions(game() + "GLOBAL/readonly.bin", QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        local("GLOBAL/wrong.bin", "wrong content");
        local("Sound/nonstrict.cfg", "the player's settings");
        local("old/obsolete.dll", "obsolete");
        startOver();
        // Slow enough for progress notifications with a measurable speed.
        server->rule({{"path", "/files/game/NewDir/Sub/new.bin"}, {"delayMs", 60}});
        // Fetched ahead, it could be whole before its record comes, which then shows no progress.
        HeldRequestProxy fileHost(server->port(), "/files/game/NewDir/Sub/new.bin");
        // Record 7 is new.bin: two deletions, then attributes, missing, readonly, wrong and new.
        // The proxy holds that one answer until its record begins, so the transfer is sure to run
        // under it. The second check below emits the same text, so release() can be called again.
        connect(data, &LocalData::downloading, &fileHost, [&fileHost](const QString &text) {
            if (text == "checking_files_the_game: 7/9")
                fileHost.release();
        });

        QSignalSpy status(data, &LocalData::downloading);
        QString attributesChecksum;
        // The manifest comes straight from the server and the game files come through the proxy,
        // which passes them on: they still appear in the server's request list.
        QVERIFY(data->FileChecker(server->url() + "/files/manifest.bin", fileHost.url() + "/files/game/", attributesChecksum));
        QCOMPARE(attributesChecksum, md5Of("attributes"));

        const QString g = game();
        const QString u = "FileChecker::updating | ";
        const auto downloaded = [this](const QString &path, const QByteArray &content) { return fetchedLines(path, content); };
        QStringList expected;
        // After the deletions the records are sorted with capitals before small letters, so
        // Sound/nonstrict.cfg comes ahead of nfsw.exe. The non-strict file is passed with the
        // checksum of the player's own content, although the server's differs.
        expected << u + "удаление файла '" + g + "old/obsolete.dll'" << u + "файл '" + g + "old/obsolete.dll' удален"
                 << "FileChecker | '" + g + "old/obsolete.dll' () ok" << "FileChecker | '" + g + "gone.txt' () ok"
                 << "FileChecker | '" + g + "GLOBAL/attributes.bin' (" + md5Of("attributes") + ") ok"
                 << u + "скачивание файла '" + g + "GLOBAL/missing.bin' | '' != '" + md5Of("missing content") + "'"
                 << downloaded("GLOBAL/missing.bin", "missing content")
                 << u + "скачивание файла '" + g + "GLOBAL/readonly.bin' | '" + md5Of("old read-only content") + "' != '"
                        + md5Of("new read-only content") + "'"
                 << u + "удаление старого файла '" + g + "GLOBAL/readonly.bin'"
                 << u + "файл '" + g + "GLOBAL/readonly.bin' удален"
                 << downloaded("GLOBAL/readonly.bin", "new read-only content")
                 << u + "скачивание файла '" + g + "GLOBAL/wrong.bin' | '" + md5Of("wrong content") + "' != '"
                        + md5Of("right content") + "'"
                 << u + "удаление старого файла '" + g + "GLOBAL/wrong.bin'" << u + "файл '" + g + "GLOBAL/wrong.bin' удален"
                 << downloaded("GLOBAL/wrong.bin", "right content")
                 << u + "создание директории '" + g + "NewDir/Sub/'"
                 << u + "скачивание файла '" + g + "NewDir/Sub/new.bin' | '' != '" + md5Of(big) + "'"
                 << downloaded("NewDir/Sub/new.bin", big)
                 << "FileChecker | '" + g + "Sound/nonstrict.cfg' (" + md5Of("the player's settings") + ") ok"
                 << "FileChecker | '" + g + "nfsw.exe' (" + md5Of("the game program") + ") ok" << "FileChecker | end";
        QCOMPARE(folder->logLines(), asLogged(expected));

        // obsolete.dll is absent, the player's settings are unchanged, and a partial file or a
        // remnant of the staging folder would appear as an additional entry.
        QMap<QString, QByteArray> expectedFiles{{"nfsw.exe", "the game program"},
                                                {"GLOBAL/attributes.bin", "attributes"},
                                                {"GLOBAL/missing.bin", "missing content"},
                                                {"GLOBAL/readonly.bin", "new read-only content"},
                                                {"GLOBAL/wrong.bin", "right content"},
                                                {"NewDir/Sub/new.bin", big},
                                                {"Sound/nonstrict.cfg", "the player's settings"}};
        QCOMPARE(snapshot(g), expectedFiles);
        QVERIFY(!QFileInfo::exists(g + "old/obsolete.dll"));
        QCOMPARE(requestedPaths().value(0), QString("/files/manifest.bin"));
        // Four of the seven listed files are requested, each once. The intact ones and the
        // non-strict one cost no transfer.
        QCOMPARE(sortedFileRequests(), QStringList({"/files/game/GLOBAL/missing.bin", "/files/game/GLOBAL/readonly.bin",
                                                    "/files/game/GLOBAL/wrong.bin", "/files/game/NewDir/Sub/new.bin"}));

        QStringList recordTexts;
        QStringList progressTexts;
        for (const QList<QVariant> &signal : status) {
            const QString text = signal.at(0).toString();
            (text.startsWith("checking_files_the_game") ? recordTexts : progressTexts).append(text);
        }
        QStringList expectedRecordTexts;
        for (int record = 1; record <= 9; ++record)
            expectedRecordTexts.append(QString("checking_files_the_game: %1/9").arg(record));
        QCOMPARE(recordTexts, expectedRecordTexts);
        QVERIFY(!progressTexts.isEmpty());
        // Records 4 to 7 download; the slow one always reports, the others when a transfer
        // spans a millisecond.
        const QRegularExpression progress("^Updating\\.\\.\\. [4-7]/9 \\| \\d{1,3}% \\| \\d+\\.\\d MB/s$");
        // Record 7 was held back and slowed down, so it is the one record whose progress can be
        // demanded here.
        QVERIFY(progressTexts.filter(QRegularExpression("^Updating\\.\\.\\. 7/9 ")).size() >= 1);
        for (const QString &text : progressTexts)
            QVERIFY2(progress.match(text).hasMatch(), qPrintable(text));

        // The folder now matches: the next run only reads.
        startOver();
        QVERIFY(check());
        QCOMPARE(requestedPaths(), QStringList{"/files/manifest.bin"});
        // One ok line for each of the nine records, plus "FileChecker | end".
        QCOMPARE(folder->logLines().size(), 9 + 1);
        QCOMPARE(snapshot(g), expectedFiles);
    }

    void statusTextsInEnglish()
    {
        served("GLOBAL/big.bin", QByteArray(2 * 1024 * 1024, 'e'));
        buildManifest();
        server->rule({{"path", "/files/game/GLOBAL/big.bin"}, {"delayMs", 30}});
        QTranslator english;
        QVERIFY(english.load(":/resources/translations/tavrix_en"));
        QCoreApplication::installTranslator(&english);
        QSignalSpy status(data, &LocalData::downloading);
        // The result is kept and judged after the translator has been removed, so just the check
        // itself runs in English.
        const bool result = check();
        QCoreApplication::removeTranslator(&english);

        QVERIFY(result);
        QVERIFY(status.size() >= 3);
        QCOMPARE(status.first().at(0).toString(), QString("Verifying Velmora files: 1/2"));
        QCOMPARE(status.last().at(0).toString(), QString("Verifying Velmora files: 2/2"));
        const QRegularExpression progress("^Updating Velmora files: 1/2 \\| \\d{1,3}% \\| \\d+\\.\\d MB/s$");
        // Leaves out the first and the last text, which are the two record texts. With at least
        // three texts the loop sees at least one progress text, so it cannot pass without checking
        // anything.
        for (int i = 1; i < status.size() - 1; ++i)
            QVERIFY2(progress.match(status.at(i).at(0).toString()).hasMatch(), qPrintable(status.at(i).at(0).toString()));
    }

    void aFileIsInPlaceOnlyOnceComplete()
    {
        const QByteArray big(4 * 1024 * 1024, 'c');
        served("GLOBAL/big.bin", big);
        // Non-strict spares a file that differs, not one that is missing: big.bin is still
        // downloaded.
        buildManifest({"--non-strict", "GLOBAL/big.bin"});
        server->rule({{"path", "/files/game/GLOBAL/big.bin"}, {"delayMs", 30}});
        const QString path = game() + "GLOBAL/big.bin";
        QStringList seenDuringDownload;
        // Looks at the final path at each progress text, that is, in the middle of the transfer.
        // The lambda refers to local variables; its connection ends when cleanup() deletes data,
        // and nothing emits the signal in between.
        connect(data, &LocalData::downloading, this, [&](const QString &text) {
            if (text.startsWith("Updating..."))
                seenDuringDownload.append(QFileInfo::exists(path) ? "present" : "absent");
        });
        QVERIFY(check());
        // Without this a download that reported no progress would pass unnoticed, as the next line
        // holds for an empty list too.
        QVERIFY(!seenDuringDownload.isEmpty());
        QVERIFY(!seenDuringDownload.contains("present"));
        QCOMPARE(folder->read("game/GLOBAL/big.bin"), big);
        QCOMPARE(QDir(game() + "GLOBAL").entryList(QDir::Files), QStringList{"big.bin"});
    }

    void failedDownloadEndsTheCheck_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::newRow("404") << QJsonObject{{"status", 404}};
        QTest::newRow("503") << QJsonObject{{"status", 503}};
        QTest::newRow("error page") << QJsonObject{{"html", true}};
        // The answer starts like a good one and ends after 1000 of the 200000 bytes, so the
        // partial content must not be taken for the file.
        QTest::newRow("connection cut mid-body") << QJsonObject{{"cutAfter", 1000}};
    }
    void failedDownloadEndsTheCheck()
    {
        QFETCH(QJsonObject, rule);
        served("GLOBAL/broken.bin", QByteArray(200000, 'b'));
        served("GLOBAL/later.bin", "later");
        buildManifest();
        startOver();
        // The rows describe just the kind of failure; the path it applies to is added here, giving
        // for example a rule with status 404 for broken.bin.
        rule.insert("path", "/files/game/GLOBAL/broken.bin");
        server->rule(rule);

        QVERIFY(!check());
        // The fault tells the caller whose side failed: Server for a transfer or a manifest that
        // is no good, Folder when the player's disk refuses a change.
        QCOMPARE(data->fileCheckFault, LocalData::FileCheckFault::Server);
        const QString g = game();
        const QString checksum = md5Of(QByteArray(200000, 'b'));
        QCOMPARE(networkLinesAbout("/files/game/GLOBAL/broken.bin").size(), 1);
        // The lines for "downloaded" and "created" mark steps of the procedure and are logged for
        // a failed transfer as well. What shows the failure is the empty checksum in "()", the
        // "was not received" line, and the last line, which compares '' with the listed checksum.
        QCOMPARE(checkLines(),
                 asLogged(QStringList({"FileChecker::updating | создание директории '" + g + "GLOBAL/'",
                              "FileChecker::updating | скачивание файла '" + g + "GLOBAL/broken.bin' | '' != '" + checksum + "'",
                              "FileChecker::updating | '" + g + "GLOBAL/broken.bin' скачался", notReceived(g + "GLOBAL/broken.bin"),
                              "FileChecker::updating | файл '" + g + "GLOBAL/broken.bin' создан ()",
                              "FileChecker::updating | но файл '" + g + "GLOBAL/broken.bin' так и не обновился | '' != '"
                                  + checksum + "'"})));
        QCOMPARE(QDir(g + "GLOBAL").entryList(QDir::Files | QDir::Hidden), QStringList());
        // Records after the failing one are not acted on: a file fetched ahead for one of
        // them is dropped.
        QCOMPARE(requestedPaths().value(0), QString("/files/manifest.bin"));
        QCOMPARE(sortedFileRequests().filter("broken.bin"), QStringList{"/files/game/GLOBAL/broken.bin"});
        // broken.bin once and at most later.bin, which may or may not have been started ahead,
        // depending on timing.
        QVERIFY(sortedFileRequests().size() <= 2);
        // The folder created for the failed file stays, while the staging folder does not.
        QCOMPARE(QDir(g).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"GLOBAL", "nfsw.exe"}));
    }

    // The host's copy arrives whole but is not the one the manifest lists: the server's fault.
    void fileChangedOnTheHostAfterItsManifestIsTheServersFault()
    {
        served("GLOBAL/track.bin", "the listed version");
        buildManifest();
        // Written after the manifest was built, so the manifest still lists the checksum of the
        // first version.
        served("GLOBAL/track.bin", "a newer version uploaded before its manifest");
        startOver();
        QVERIFY(!check());
        QCOMPARE(data->fileCheckFault, LocalData::FileCheckFault::Server);
        const QString path = game() + "GLOBAL/track.bin";
        const QString listed = md5Of("the listed version");
        const QString arrived = md5Of("a newer version uploaded before its manifest");
        // The transfer itself succeeded, so there is no "was not received" line: the created line
        // carries the checksum of what arrived, and the closing line puts the mismatch down to the
        // host.
        QCOMPARE(folder->logLines(),
                 asLogged(QStringList{updating("создание директории '" + game() + "GLOBAL/'"),
                                      updating("скачивание файла '" + path + "' | '' != '" + listed + "'"),
                                      updating("'" + path + "' скачался"), updating("файл '" + path + "' создан (" + arrived + ")"),
                                      updating("но файл '" + path + "' так и не обновился | '" + arrived + "' != '" + listed + "'"),
                                      "FileChecker !! '" + path
                                          + "' arrived whole, but the file host's copy does not match the server's list"}));
        // One request: a file that arrives whole but wrong is not fetched a second time, since the
        // host would answer with the same copy.
        QCOMPARE(sortedFileRequests(), QStringList{"/files/game/GLOBAL/track.bin"});
        QVERIFY(desktop->shown.isEmpty());
    }

    void badManifestTouchesNothing_data()
    {
        QTest::addColumn<int>("offset"); // -1: served as built
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<int>("keep"); // bytes served, -1 for all
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<QString>("logged");
        const QString refused = "FileChecker !! The manifest was refused: its header is not that of this game's file list "
                                "(magic, signature or version), no file was checked";
        const QString notFetched = "FileChecker !! The manifest could not be fetched, no file was checked";
        // The offsets 1, 10 and 20 count from the start of the file and fall into the magic, the
        // signature and the version. One byte is exchanged in each case, so the length stays
        // right.
        QTest::newRow("magic") << 1 << QByteArray("Q") << -1 << QJsonObject() << refused;
        QTest::newRow("signature") << 10 << QByteArray("?") << -1 << QJsonObject() << refused;
        QTest::newRow("version 2.3") << 20 << QByteArray("3") << -1 << QJsonObject() << refused;
        QTest::newRow("truncated header") << -1 << QByteArray() << 40 << QJsonObject() << refused;
        // An empty body is a completed transfer, so it is refused for its header and not reported
        // as a manifest that could not be fetched.
        QTest::newRow("empty body") << -1 << QByteArray() << -1 << QJsonObject{{"empty", true}} << refused;
        QTest::newRow("not found") << -1 << QByteArray() << -1 << QJsonObject{{"status", 404}} << notFetched;
        QTest::newRow("error page") << -1 << QByteArray() << -1 << QJsonObject{{"html", true}} << notFetched;
    }
    void badManifestTouchesNothing()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, replacement);
        QFETCH(int, keep);
        QFETCH(QJsonObject, rule);
        QFETCH(QString, logged);
        served("GLOBAL/wrong.bin", "right");
        // A deletion record comes first in the manifest, so a check that acted before judging the
        // header would remove old.dll.
        buildManifest({"--delete", "old.dll"});
        local("GLOBAL/wrong.bin", "wrong");
        local("old.dll", "old");
        QByteArray manifest = folder->read("server/files/manifest.bin");
        // Replaces as many bytes as it inserts, so everything behind the changed byte keeps its
        // position.
        if (offset >= 0)
            manifest.replace(offset, replacement.size(), replacement);
        if (keep >= 0)
            manifest.truncate(keep);
        put("server/files", "manifest.bin", manifest);
        const QMap<QString, QByteArray> before = snapshot(game());
        startOver();
        if (!rule.isEmpty()) {
            rule.insert("path", "/files/manifest.bin");
            server->rule(rule);
        }

        QString attributesChecksum;
        QVERIFY(!check(attributesChecksum));
        QCOMPARE(snapshot(game()), before);
        QCOMPARE(checkLines(), asLogged(QStringList{logged}));
        // Just the rows with an error status or an HTML page fail in the network layer and log a
        // line there. A damaged, cut or empty manifest is a good transfer with bad content.
        QCOMPARE(networkLinesAbout("/files/manifest.bin").size(), rule.contains("status") || rule.contains("html") ? 1 : 0);
        QCOMPARE(data->fileCheckFault, LocalData::FileCheckFault::Server);
        QCOMPARE(requestedPaths(), QStringList{"/files/manifest.bin"});
        QVERIFY(attributesChecksum.isEmpty());
    }

    void manifestWithoutRecords()
    {
        // Removes the program that init() placed there, so the manifest is a header with no
        // records. Such a list is valid: the check succeeds and logs nothing but its end.
        QFile::remove(folder->filePath("server/files/game/nfsw.exe"));
        buildManifest();
        startOver();
        QString attributesChecksum;
        QVERIFY(check(attributesChecksum));
        QCOMPARE(folder->logLines(), asLogged(QStringList{"FileChecker | end"}));
        QVERIFY(attributesChecksum.isEmpty());
    }

    void cutManifestHandlesOnlyWholeRecords()
    {
        // a and b are in place, c is missing: a cut that made a record of a fragment would
        // fetch a or b again, or pass c as present.
        served("a.bin", "content a");
        served("b.bin", "content b");
        served("c.bin", "content c");
        buildManifest();
        local("a.bin", "content a");
        local("b.bin", "content b");
        const QByteArray manifest = folder->read("server/files/manifest.bin");
        int cursor = 0;
        QString fileCount;
        QByteArray key;
        // The program's own header reader moves cursor to the first record, so the walk below does
        // not repeat the header's layout.
        QVERIFY(data->readManifestHeader(manifest, cursor, fileCount, key));
        // Where each record ends, walking the length prefixes: six fields to a file's record.
        QList<int> recordEnds;
        int fields = 0;
        // Each field is a two-byte length, high byte first, followed by that many bytes: the
        // length bytes 1 and 2 mean 258, and the position moves on by 260. The uchar casts matter
        // because a plain char of 128 or more may be negative. The loop condition makes sure both
        // length bytes exist before they are read.
        for (int position = cursor; position + 2 <= manifest.size();) {
            position += 2 + uchar(manifest[position]) * 256 + uchar(manifest[position + 1]);
            if (++fields % 6 == 0)
                recordEnds.append(position);
        }
        QCOMPARE(recordEnds.size(), 4);
        // The walk must end exactly at the end of the file; otherwise six fields to a record would
        // be the wrong count and the cuts below would fall in the wrong places.
        QCOMPARE(recordEnds.last(), manifest.size());
        const QStringList okLines = {"FileChecker | '" + game() + "a.bin' (" + md5Of("content a") + ") ok",
                                     "FileChecker | '" + game() + "b.bin' (" + md5Of("content b") + ") ok"};
        const QMap<QString, QByteArray> before = snapshot(game());

        // Every cut up to the end of c's record: inside a field, between fields, between records.
        // The header counts four records, so each cut fails the check after the whole records.
        QCOMPARE(fileCount, QString("4"));
        // Starts with the bare header, which holds no whole record, and stops one byte before c's
        // record is complete, so at most a and b are handled.
        for (int size = cursor; size < recordEnds.at(2); ++size) {
            folder->write("server/files/manifest.bin", manifest.left(size));
            startOver();
            // The desktop keeps its list of dialogs over all runs of this loop, so the new one is
            // recognised by the growth of one.
            const int boxes = desktop->shown.size();
            QVERIFY2(!check(), qPrintable(QString::number(size)));
            QCOMPARE(data->fileCheckFault, LocalData::FileCheckFault::ManifestCut);
            // A record counts when its end lies within the cut. With size equal to recordEnds[1]
            // two records are whole; with one byte less it is one, and the log must then show a's
            // line alone.
            const int whole = int(std::count_if(recordEnds.cbegin(), recordEnds.cend(), [&](int end) { return end <= size; }));
            const QString cutLine = QString("FileChecker !! The manifest ends after %1 of its 4 records: it arrived "
                                            "incomplete, the check is not complete")
                                        .arg(whole);
            QCOMPARE(folder->logLines(), asLogged(okLines.mid(0, whole) + QStringList{cutLine}));
            QCOMPARE(desktop->shown.size(), boxes + 1);
            QCOMPARE(desktop->shown.last().text, QString("manifest_cut_short"));
            // c.bin is missing on the player's side, so a request for it would show that a
            // fragment was taken for a record.
            QCOMPARE(requestedPaths(), QStringList{"/files/manifest.bin"});
            QCOMPARE(snapshot(game()), before);
        }
    }

#ifndef Q_OS_WIN
    // Names of up to 255 bytes are what Linux file systems allow.
    void longestNamesAreRepaired_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("240 bytes") << 240;
        QTest::newRow("241 bytes") << 241;
        QTest::newRow("250 bytes") << 250;
        QTest::newRow("255 bytes") << 255;
    }
    void longestNamesAreRepaired()
    {
        QFETCH(int, length);
        // ".bin" takes four of the bytes and the other characters are ASCII, so the name is
        // exactly length bytes long. At 255 bytes nothing can be appended: a temporary file named
        // after the target with a suffix could not be created beside it.
        const QString name = QString(length - 4, 'n') + ".bin";
        served("GLOBAL/" + name, "the server's content");
        buildManifest();
        local("GLOBAL/" + name, "an old content");
        startOver();
        QVERIFY(check());
        QCOMPARE(folder->read("game/GLOBAL/" + name), QByteArray("the server's content"));
        QCOMPARE(QDir(game() + "GLOBAL").entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void fullDiskIsReported()
    {
        // A small file system of its own for the game folder.
        const DiskOfItsOwn disk(game(), 1024 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        // The mount covers what init() wrote into the game folder, so the program has to be
        // written again; otherwise it would count as missing and be fetched.
        local("nfsw.exe", "the game program");
        const QByteArray big(3 * 1024 * 1024, 'f');
        served("GLOBAL/big.bin", big);
        buildManifest();
        QTranslator english;
        QVERIFY(english.load(":/resources/translations/tavrix_en"));
        QCoreApplication::installTranslator(&english);
        startOver();
        const bool result = check();
        QCoreApplication::removeTranslator(&english);

        QVERIFY(!result);
        QCOMPARE(desktop->shown.size(), 1);
        QCOMPARE(desktop->shown[0].text, "There is not enough space on the disk for the game files in " + game()
                                             + "GLOBAL.\nFree up some space on this disk and try again.");
        const QStringList log = folder->logLines();
        QVERIFY(!log.isEmpty());
        // The last log line is fixed text around one number, the bytes still needed. The fixed
        // parts are escaped so that their punctuation is taken literally.
        const QRegularExpression shortfall(QRegularExpression::escape(asLogged(
                                               "FileChecker::updating | на диске не хватает места для '" + game()
                                               + "GLOBAL/': нужно ещё "))
                                           + "(\\d+)" + QRegularExpression::escape(asLogged(" байт. FAILED")) + "$");
        const QRegularExpressionMatch match = shortfall.match(log.last());
        QVERIFY2(match.hasMatch(), qPrintable(log.last()));
        // At most 1 MiB of the 3 MiB can be available, so about 2 MiB must be missing: at least
        // 2031616 bytes with 64 KiB of leeway, and never more than the file's full 3145728.
        QVERIFY(match.captured(1).toLongLong() >= 2 * 1024 * 1024 - 64 * 1024);
        QVERIFY(match.captured(1).toLongLong() <= big.size());
        QVERIFY(log.at(log.size() - 2).contains(asLogged("так и не обновился")));
        // The part that did fit must be removed, or it would keep occupying the space the player
        // is asked to free.
        QCOMPARE(QDir(game() + "GLOBAL").entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void failedDownloadWithRoomIsNoFullDisk()
    {
        // 8 MiB leaves ample room for the 3 MiB file, so the cut connection is the one reason for
        // the failure, and neither the dialog nor the log may mention disk space.
        const DiskOfItsOwn disk(game(), 8 * 1024 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        local("nfsw.exe", "the game program");
        served("GLOBAL/big.bin", QByteArray(3 * 1024 * 1024, 'f'));
        buildManifest();
        startOver();
        server->rule({{"path", "/files/game/GLOBAL/big.bin"}, {"cutAfter", 100000}});
        QVERIFY(!check());
        QVERIFY(desktop->shown.isEmpty());
        QVERIFY(folder->logLines().filter(asLogged("не хватает места")).isEmpty());
    }
#endif

    void recordThatLeavesTheFolderIsRefused_data()
    {
        // "link GLOBAL" makes the folder GLOBAL a link to one outside the game, "dangling" makes
        // the file itself a link to a target that does not exist, and empty needs no link.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("record");
        QTest::newRow("parent folder") << "" << QStringList{"--delete", "../victim.txt"} << "../victim.txt";
        QTest::newRow("parent inside a path") << "" << QStringList{"--delete", "GLOBAL/../../victim.txt"}
                                              << "GLOBAL/../../victim.txt";
        QTest::newRow("absolute") << "" << QStringList{"--delete", "/abs/victim.txt"} << "/abs/victim.txt";
        // On Linux a backslash is an ordinary character in a file name, so this names a file
        // within the folder there. It is refused all the same.
        QTest::newRow("backslash") << "" << QStringList{"--delete", "..\\victim.txt"} << "..\\victim.txt";
#ifdef Q_OS_WIN
        QTest::newRow("drive letter") << "" << QStringList{"--delete", "C:/victim.txt"} << "C:/victim.txt";
#else
        // Links of the file system; QFile::link makes shell shortcuts on Windows.
        QTest::newRow("deletion through a linked folder") << "link GLOBAL" << QStringList{"--delete", "GLOBAL/victim.txt"}
                                                          << "GLOBAL/victim.txt";
        QTest::newRow("download through a linked folder") << "link GLOBAL" << QStringList() << "GLOBAL/victim.txt";
        QTest::newRow("download through a dangling link") << "dangling" << QStringList() << "GLOBAL/victim.txt";
#endif
    }
    void recordThatLeavesTheFolderIsRefused()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, options);
        QFETCH(QString, record);
        // The files a careless check would delete or overwrite.
        put("outside", "victim.txt", "not the launcher's");
        // Lies beside game/, where both "../victim.txt" and "GLOBAL/../../victim.txt" lead.
        put(".", "victim.txt", "not the launcher's");
        // The file that "/abs/victim.txt" would hit if the path were simply appended to the game
        // folder.
        local("abs/victim.txt", "a player's file");
        local("..\\victim.txt", "a player's file");
        if (setup == "link GLOBAL") {
            served("GLOBAL/victim.txt", "server content");
            QVERIFY(QFile::link(folder->filePath("outside"), game() + "GLOBAL"));
        } else if (setup == "dangling") {
            served("GLOBAL/victim.txt", "server content");
            QDir().mkpath(game() + "GLOBAL");
            QVERIFY(QFile::link(folder->filePath("outside/created.txt"), game() + "GLOBAL/victim.txt"));
        }
        // Sorted behind the refused record and missing on the player's side, so it would be
        // requested if the check went on or fetched anything ahead.
        served("zz_later.bin", "a record after the refused one");
        buildManifest(options);
        // Taken after the setup, and without the logs, which change in any run. It covers the
        // outside folder and the file beside game/ too.
        const QMap<QString, QByteArray> before = playerSide();
        startOver();

        QVERIFY(!check());
        const QStringList log = folder->logLines();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last(), asLogged("FileChecker::updating | запись '" + record + "' ведёт за пределы папки игры '"
                                      + game() + "', файлы не тронуты. FAILED"));
        // The refusal is the sole line, so no other record was acted on before it.
        QCOMPARE(log.size(), 1);
        QCOMPARE(playerSide(), before);
        // Writing through the dangling link would create its target outside the game folder.
        QVERIFY(!QFileInfo::exists(folder->filePath("outside/created.txt")));
        QCOMPARE(requestedPaths(), QStringList{"/files/manifest.bin"});
    }

    void aFileDeletedByAnEarlierRecordIsHashedAgain()
    {
        // Each file is first deleted, then listed: its hash, read ahead before the
        // deletion, must not stand for the file that is no longer there.
        QStringList options;
        for (int i = 0; i < 24; ++i) {
            const QString name = QString("Data/file%1.bin").arg(i, 2, 10, QChar('0'));
            served(name, QByteArray(65536, char('a' + i)));
            local(name, QByteArray(65536, char('a' + i)));
            // With the deletions listed first there are 24 of them, then 24 records of the same
            // files, then the program. When the first file record comes, its file has been intact
            // on disk at the start and is gone by now.
            options << "--delete" << name;
        }
        buildManifest(options);
        startOver();
        QVERIFY(check());
        const QStringList log = folder->logLines();
        // The pattern ends with the line, so it counts the 24 completed deletions and not the
        // lines that announce them.
        QCOMPARE(log.filter(QRegularExpression("' " + QRegularExpression::escape(asLogged("удален")) + "$")).size(), 24);
        QCOMPARE(log.filter(QRegularExpression("' " + QRegularExpression::escape(asLogged("скачался")) + "$")).size(), 24);
        // The manifest plus one request for each of the 24 files. A stale hash would pass a
        // deleted file as present and lower this number.
        QCOMPARE(requestedPaths().size(), 1 + 24);
        for (int i = 0; i < 24; ++i)
            QCOMPARE(folder->read(QString("game/Data/file%1.bin").arg(i, 2, 10, QChar('0'))), QByteArray(65536, char('a' + i)));
    }

    void filesFetchedAheadComeInRecordOrder()
    {
        // Every third file intact, the others missing or wrong; the first to fetch is slow,
        // so the later ones arrive long before their records.
        const QString g = game();
        // Expected log, built in record order: the deletion is record 1, f00 to f15 are records 2
        // to 17, and the program is record 18.
        QStringList expected{updating("удаление файла '" + g + "Data/old.dll'"), updating("файл '" + g + "Data/old.dll' удален"),
                             okLine("Data/old.dll", QString())};
        QStringList fetched;
        for (int i = 0; i < 16; ++i) {
            const QString path = QString("Data/f%1.bin").arg(i, 2, 10, QChar('0'));
            // Lengths run from 4096 to 19096 and each file has a letter of its own, so content
            // moved into the wrong file cannot go unnoticed.
            const QByteArray content(4096 + 1000 * i, char('a' + i));
            served(path, content);
            // The remainder decides the file's state: 2 is intact and not fetched, 0 is missing, 1
            // has wrong content and must have its old copy deleted first.
            if (i % 3 == 2) {
                local(path, content);
                expected << okLine(path, md5Of(content));
                continue;
            }
            fetched << "/files/game/" + path;
            if (i % 3 == 0) {
                expected << updating("скачивание файла '" + g + path + "' | '' != '" + md5Of(content) + "'");
            } else {
                local(path, "wrong");
                expected << updating("скачивание файла '" + g + path + "' | '" + md5Of("wrong") + "' != '" + md5Of(content) + "'")
                         << updating("удаление старого файла '" + g + path + "'") << updating("файл '" + g + path + "' удален");
            }
            expected << fetchedLines(path, content);
        }
        expected << okLine("nfsw.exe", md5Of("the game program")) << "FileChecker | end";
        local("Data/old.dll", "obsolete");
        buildManifest({"--delete", "Data/old.dll"});
        // What a check cut short by a closed launcher left behind.
        local(".tavrix-ahead/9.tavrix-part", "half a file");
        startOver();
        // f00 is the first file to fetch, and its second of delay gives the later transfers time
        // to finish before their records.
        server->rule({{"path", "/files/game/Data/f00.bin"}, {"delayMs", 1000}});

        QSignalSpy status(data, &LocalData::downloading);
        QSignalSpy bar(data, &LocalData::progressChanged);
        QStringList requestedBySecondFetch;
        connect(data, &LocalData::downloading, this, [&](const QString &text) {
            // Record 3 is f01, the second file that needs fetching. Requests seen at this moment
            // for files beyond f00 and f01 must have been made ahead.
            if (text == "checking_files_the_game: 3/18")
                requestedBySecondFetch = sortedFileRequests();
        });
        QVERIFY(check());

        QCOMPARE(folder->logLines(), asLogged(expected));
        verifyStatusInRecordOrder(status, 18);
        // While the first file was on its way, later ones were asked for.
        QVERIFY2(requestedBySecondFetch.size() >= 3, qPrintable(requestedBySecondFetch.join(' ')));
        std::sort(fetched.begin(), fetched.end());
        QCOMPARE(sortedFileRequests(), fetched);
        for (int i = 0; i < 16; ++i) {
            const QString path = QString("Data/f%1.bin").arg(i, 2, 10, QChar('0'));
            QCOMPARE(folder->read("game/" + path), QByteArray(4096 + 1000 * i, char('a' + i)));
        }
        QVERIFY(!stagingFolderExists());

        // The bar: records until the first transfer, then the bytes of the whole repair, never
        // going back.
        QVERIFY(!bar.isEmpty());
        // The first step still counts records, 1 of 18. From the first transfer on the maximum is
        // 1000 and the value is a share of the repair's bytes.
        QCOMPARE(bar.first(), QList<QVariant>({1, 18}));
        QCOMPARE(bar.last(), QList<QVariant>({1000, 1000}));
        // Stays -1 until the first step with a maximum of 1000. After (1, 18), (0, 1000), (40,
        // 1000), neither a repeated (40, 1000) nor a return to (3, 18) is accepted. Starting at -1
        // lets a first share of 0 pass.
        int shown = -1;
        for (const QList<QVariant> &step : bar) {
            if (shown < 0 && step.at(1).toInt() != 1000)
                continue;
            QCOMPARE(step.at(1).toInt(), 1000);
            QVERIFY(step.at(0).toInt() > shown);
            shown = step.at(0).toInt();
        }
        QVERIFY(shown == 1000);
    }

    void parallelTransfersStayWithinTheLimit()
    {
        // Every file waits 300 ms at the server before its answer, so transfers overlap for
        // certain; the server's log shows how many it holds at once.
        for (int i = 0; i < 14; ++i) {
            const QString path = QString("Data/p%1.bin").arg(i, 2, 10, QChar('0'));
            served(path, QByteArray(65536, char('a' + i)));
            server->rule({{"path", "/files/game/" + path}, {"delayMs", 300}});
        }
        buildManifest();
        // The highest number of unanswered requests seen. The timer can fire because check() lets
        // events run while it waits, and 20 ms gives several looks within each 300 ms wait.
        int most = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] { most = qMax(most, unansweredFileRequests()); });
        poll.start(20);
        QVERIFY(check());
        poll.stop();
        // Six connections by default.
        QCOMPARE(most, 6);
        QCOMPARE(sortedFileRequests().size(), 14);
    }

    void aFileBeyondTheLimitWaitsWithoutItsStallClock()
    {
        // Six files dripped a byte every 15 ms hold every connection for well over the stall
        // time, as a slow line does, though each keeps to the stall rule. The seventh must wait
        // for a free connection outside the network layer: queued inside it, its stall clock
        // runs from the request and gives it up before it is ever sent.
        const int connections = TransferLimits::fileDownloadConnections;
        for (int i = 0; i < connections; ++i) {
            const QString path = QString("Data/a%1.bin").arg(i);
            // 2400 bytes at one byte every 15 ms take about 36 seconds, while bytes keep arriving
            // the whole time.
            served(path, QByteArray(2400, char('a' + i)));
            server->rule({{"path", "/files/game/" + path}, {"dripMs", 15}});
        }
        // Sorted behind the a-files, so it is the one left without a connection when the slow
        // files have taken them.
        served("Data/b.bin", "the file after the slow ones");
        buildManifest();
        // The answer's head goes at once, its body a byte at a time: a transfer runs until the
        // server has handed over the whole file.
        const auto transfersRunning = [&] {
            int count = 0;
            for (const QJsonValue &request : server->requests()) {
                const QJsonObject object = request.toObject();
                const QString path = object.value("path").toString();
                // The status is known as soon as the head has been sent, so it cannot tell whether
                // a transfer still runs. The bytes handed over are compared with the size of the
                // served file instead; the request path continues the server folder's path
                // directly.
                if (path.startsWith("/files/game/")
                    && object.value("bodyBytes").toDouble() < QFileInfo(folder->filePath("server" + path)).size())
                    ++count;
            }
            return count;
        };
        int most = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] { most = qMax(most, transfersRunning()); });
        poll.start(20);
        QVERIFY2(check(), qPrintable(folder->logLines().join('\n')));
        poll.stop();
        QCOMPARE(most, connections);
        QCOMPARE(folder->read("game/Data/b.bin"), QByteArray("the file after the slow ones"));
        for (int i = 0; i < connections; ++i)
            QCOMPARE(folder->read(QString("game/Data/a%1.bin").arg(i)), QByteArray(2400, char('a' + i)));
    }

    void aFetchAheadThatFailsFailsAtItsOwnRecord_data()
    {
        // The same failures as in failedDownloadEndsTheCheck(), but here they strike the third
        // file while the first is still on its way.
        QTest::addColumn<QJsonObject>("rule");
        QTest::newRow("404") << QJsonObject{{"status", 404}};
        QTest::newRow("503") << QJsonObject{{"status", 503}};
        QTest::newRow("error page") << QJsonObject{{"html", true}};
        QTest::newRow("connection cut mid-body") << QJsonObject{{"cutAfter", 1000}};
    }
    void aFetchAheadThatFailsFailsAtItsOwnRecord()
    {
        QFETCH(QJsonObject, rule);
        served("Data/a.bin", "slow first file");
        served("Data/b.bin", "second file");
        served("Data/c.bin", QByteArray(200000, 'c'));
        served("Data/d.bin", "a file after the failing one");
        buildManifest();
        startOver();
        // Holds record 1 long enough for c.bin to be requested, and to fail, before its own record
        // 3 is reached.
        server->rule({{"path", "/files/game/Data/a.bin"}, {"delayMs", 600}});
        rule.insert("path", "/files/game/Data/c.bin");
        server->rule(rule);
        QStringList requestedBySecondFetch;
        connect(data, &LocalData::downloading, this, [&](const QString &text) {
            // Record 2 of 5 is b.bin; a request for c.bin that is already there proves that it was
            // started ahead.
            if (text == "checking_files_the_game: 2/5")
                requestedBySecondFetch = sortedFileRequests();
        });

        QVERIFY(!check());
        QVERIFY(requestedBySecondFetch.contains("/files/game/Data/c.bin"));
        // Failed ahead at the file host, it is not asked for again at its record.
        QCOMPARE(sortedFileRequests().filter("c.bin"), QStringList{"/files/game/Data/c.bin"});
        QCOMPARE(networkLinesAbout("/files/game/Data/c.bin").size(), 1);
        const QString g = game();
        const QString checksum = md5Of(QByteArray(200000, 'c'));
        // a.bin and b.bin are completed and logged first, and c.bin's failure appears at its own
        // record just as it would without fetching ahead. The network layer's line is left out
        // because its place depends on timing.
        QCOMPARE(checkLines(),
                 asLogged(QStringList{updating("создание директории '" + g + "Data/'"),
                                      updating("скачивание файла '" + g + "Data/a.bin' | '' != '" + md5Of("slow first file") + "'")}
                          + fetchedLines("Data/a.bin", "slow first file")
                          + QStringList{updating("скачивание файла '" + g + "Data/b.bin' | '' != '" + md5Of("second file") + "'")}
                          + fetchedLines("Data/b.bin", "second file")
                          + QStringList{updating("скачивание файла '" + g + "Data/c.bin' | '' != '" + checksum + "'"),
                                        updating("'" + g + "Data/c.bin' скачался"), notReceived(g + "Data/c.bin"),
                                        updating("файл '" + g + "Data/c.bin' создан ()"),
                                        updating("но файл '" + g + "Data/c.bin' так и не обновился | '' != '" + checksum + "'")}));
        // Neither a part of c.bin nor d.bin is in the folder: a file whose record was not reached
        // is not moved into place.
        QCOMPARE(QDir(g + "Data").entryList(QDir::Files | QDir::Hidden), QStringList({"a.bin", "b.bin"}));
        QVERIFY(!stagingFolderExists());
    }

    void aLaterRecordThatReplacesOrDeletesAFileWaitsForItsTurn()
    {
        // The same file listed five times: kept, replaced, deleted, fetched again, kept. Its
        // later versions are fetched ahead while a slow first file downloads, yet the file
        // itself changes only at the records that change it.
        served("Data/slow.bin", "slow first file");
        served("Data/x-new.bin", "new x");
        local("Data/x.bin", "old x");
        const QString oldX = md5Of("old x");
        const QString newX = md5Of("new x");
        // The third value is the file to ask the host for, and an empty one makes the record a
        // deletion. The host has no Data/x.bin, which does no harm, as the record that names it
        // finds the old content in place and requests nothing.
        writeManifestOf({{"Data/", "slow.bin", "Data/slow.bin", "true", md5Of("slow first file")},
                         {"Data/", "x.bin", "Data/x.bin", "true", oldX},
                         {"Data/", "x.bin", "Data/x-new.bin", "true", newX},
                         {"Data/", "x.bin", "", "true", newX},
                         {"Data/", "x.bin", "Data/x-new.bin", "true", newX},
                         {"Data/", "x.bin", "Data/x-new.bin", "true", newX}});
        startOver();
        server->rule({{"path", "/files/game/Data/slow.bin"}, {"delayMs", 600}});
        QByteArray xWhenKept;
        connect(data, &LocalData::downloading, this, [&](const QString &text) {
            // Record 3 is the one that replaces x.bin. Its text comes before the replacement, so
            // the old content must still be there, even if the new one has already arrived.
            if (text == "checking_files_the_game: 3/6")
                xWhenKept = folder->read("game/Data/x.bin");
        });

        QVERIFY(check());
        QCOMPARE(xWhenKept, QByteArray("old x"));
        const QString x = game() + "Data/x.bin";
        // The log shows x.bin being fetched for record 3 and, after the deletion in record 4, once
        // more for record 5. Record 6 then finds the listed content and just confirms it.
        QCOMPARE(folder->logLines(),
                 asLogged(QStringList{updating("скачивание файла '" + game() + "Data/slow.bin' | '' != '" + md5Of("slow first file") + "'")}
                          + fetchedLines("Data/slow.bin", "slow first file")
                          + QStringList{okLine("Data/x.bin", oldX),
                                        updating("скачивание файла '" + x + "' | '" + oldX + "' != '" + newX + "'"),
                                        updating("удаление старого файла '" + x + "'"), updating("файл '" + x + "' удален")}
                          + fetchedLines("Data/x.bin", "new x")
                          + QStringList{updating("удаление файла '" + x + "'"), updating("файл '" + x + "' удален"),
                                        okLine("Data/x.bin", QString()),
                                        updating("скачивание файла '" + x + "' | '' != '" + newX + "'")}
                          + fetchedLines("Data/x.bin", "new x")
                          + QStringList{okLine("Data/x.bin", newX), "FileChecker | end"}));
        QCOMPARE(folder->read("game/Data/x.bin"), QByteArray("new x"));
        QCOMPARE(QDir(game() + "Data").entryList(QDir::Files | QDir::Hidden), QStringList({"slow.bin", "x.bin"}));
        QVERIFY(!stagingFolderExists());
    }

#ifndef Q_OS_WIN
    void filesFetchedAheadThatFindTheDiskFullAreFetchedAgainAtTheirRecords()
    {
        // Room for the old copies and one new file more: fetched ahead, beside the old copies,
        // the new files do not fit; fetched one by one after each old copy has gone, they do.
        const DiskOfItsOwn disk(game(), 4 * 1024 * 1024 + 256 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        local("nfsw.exe", "the game program");
        for (int i = 0; i < 3; ++i) {
            const QString path = QString("Data/big%1.bin").arg(i);
            served(path, QByteArray(1024 * 1024, char('n' + i)));
            // Old and new content of the same file are one letter apart: n against o, o against p,
            // p against q. So each of the three needs replacing.
            local(path, QByteArray(1024 * 1024, char('o' + i)));
        }
        buildManifest();
        startOver();
        QVERIFY(check());
        // Running out of space while fetching ahead is not the player's problem as long as the
        // file fits at its own record, so no dialog may appear.
        QVERIFY(desktop->shown.isEmpty());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(folder->read(QString("game/Data/big%1.bin").arg(i)), QByteArray(1024 * 1024, char('n' + i)));
        QVERIFY(!stagingFolderExists());
    }
#endif

    void fileThatCannotBeDeletedEndsTheCheck()
    {
        served("GLOBAL/locked.bin", "right");
        buildManifest();
        local("GLOBAL/locked.bin", "wrong");
        const QString path = game() + "GLOBAL/locked.bin";
#ifdef Q_OS_WIN
        // A file that another program holds open cannot be deleted on Windows.
        QFile holder(path);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        startOver();
        const bool result = check();
        holder.close();
#else
        // Root may delete anything in a writable folder, but not an immutable file.
        const bool root = geteuid() == 0;
        // Deleting a file needs write permission on its folder, not on the file, so an ordinary
        // user is stopped by the folder's mode. Root is not bound by modes, which leaves the
        // immutable attribute.
        const QString lock = root ? QString("chattr +i '%1'").arg(path) : QString("chmod a-w '%1'").arg(game() + "GLOBAL");
        const QString unlock = root ? QString("chattr -i '%1'").arg(path) : QString("chmod u+w '%1'").arg(game() + "GLOBAL");
        // Covers a missing chattr command as well as a file system without this attribute.
        if (QProcess::execute("sh", {"-c", lock}) != 0)
            QSKIP("this file system cannot keep a file from being deleted");
        startOver();
        const bool result = check();
        // Undone before the first comparison, because a failing one leaves the function and the
        // locked file would then get in the way of removing the test folder.
        QProcess::execute("sh", {"-c", unlock});
#endif

        QVERIFY(!result);
        const QString u = "FileChecker::updating | ";
        // The log ends at the deletion: no line of a download follows, and the player's old
        // content is still there.
        QCOMPARE(folder->logLines(),
                 asLogged(QStringList({u + "скачивание файла '" + path + "' | '" + md5Of("wrong") + "' != '" + md5Of("right") + "'",
                              u + "удаление старого файла '" + path + "'", u + "файл '" + path + "' не удается удалить. FAILED"})));
        QCOMPARE(folder->read("game/GLOBAL/locked.bin"), QByteArray("wrong"));
        QCOMPARE(data->fileCheckFault, LocalData::FileCheckFault::Folder);
    }

    void folderThatCannotBeCreatedEndsTheCheck()
    {
        served("NewDir/Sub/new.bin", "new");
        buildManifest();
        // A file has the name of the parent folder, so NewDir/Sub/ cannot be created and the
        // download has no place to go.
        local("NewDir", "a file where the folder should be");
        startOver();
        QVERIFY(!check());
        const QString u = "FileChecker::updating | ";
        const QString path = game() + "NewDir/Sub/new.bin";
        // The procedure goes on past the failed folder creation and ends where the missing folder
        // is noticed. The "was not received" line blames the game folder and not the host, which
        // agrees with the Folder fault.
        QCOMPARE(folder->logLines(),
                 asLogged(QStringList({u + "создание директории '" + game() + "NewDir/Sub/'",
                              u + "скачивание файла '" + path + "' | '' != '" + md5Of("new") + "'", u + "'" + path + "' скачался",
                              "FileChecker !! '" + path + "' was not received: it could not be written in the game folder",
                              u + "папки '" + game() + "NewDir/Sub/' не существует. FAILED"})));
        QCOMPARE(data->fileCheckFault, LocalData::FileCheckFault::Folder);
    }

    void feAttribFirstCheckMakesThePristineCopy()
    {
        served("GLOBAL/FE_ATTRIB.bin", "server v1");
        buildManifest();
        local("GLOBAL/FE_ATTRIB.bin", "server v1");
        startOver();
        QVERIFY(check());
        const QString u = "FileChecker::updating | ";
        const QString path = game() + "GLOBAL/FE_ATTRIB.bin";
        const QString v1 = md5Of("server v1");
        // current_md5 and checksum are equal, yet the file is fetched again: the empty default
        // shows that there is no pristine copy, and the replaced file serves to make one.
        QCOMPARE(folder->logLines(),
                 asLogged(QStringList({"FileChecker :: default FE_Attrib has been updated.", "default: ''", "current_md5: '" + v1 + "'",
                              "checksum: '" + v1 + "'",
                              u + "скачивание файла '" + path + "' | old standart file -> file for mods",
                              u + "удаление старого файла '" + path + "'", u + "файл '" + path + "' удален",
                              u + "'" + path + "' скачался", u + "файл '" + path + "' создан (" + v1 + ")",
                              "FileChecker ## default FE_Attrib has been updated.", "FileChecker | '" + path + "' (" + v1 + ") ok",
                              "FileChecker | '" + game() + "nfsw.exe' (" + md5Of("the game program") + ") ok",
                              "FileChecker | end"})));
        QCOMPARE(folder->read("game/GLOBAL/FE_ATTRIB.bin.default"), QByteArray("server v1"));

        // The pristine copy now matches the listed version, so the second run decides for no
        // update and requests only the manifest.
        startOver();
        QVERIFY(check());
        QCOMPARE(requestedPaths(), QStringList{"/files/manifest.bin"});
        QVERIFY(desktop->shown.isEmpty());
    }

    void feAttribModificationIsAskedAboutOncePerVersion()
    {
        served("GLOBAL/FE_ATTRIB.bin", "server v2");
        // The question is asked for a non-strict record;
        // feAttribStrictRecordReplacesWithoutAsking() has the same files with a strict one.
        buildManifest({"--non-strict", "GLOBAL/FE_ATTRIB.bin"});
        local("GLOBAL/FE_ATTRIB.bin", "my mod");
        // The pristine copy is the older v1 and the file differs from it: the player has modified
        // the file and the server has something newer, the combination that leads to the question.
        local("GLOBAL/FE_ATTRIB.bin.default", "server v1");

        // No: the modification stays and this version is remembered.
        startOver();
        // No answer was queued, and the desktop's reply then has the effect of a No.
        QVERIFY(check());
        QCOMPARE(desktop->shown.size(), 1);
        QCOMPARE(desktop->shown[0].text, QString("new FE_ATTRIB"));
        QCOMPARE(folder->read("game/GLOBAL/FE_ATTRIB.bin"), QByteArray("my mod"));
        QCOMPARE(getSettingsLauncher("skiped_FE_ATTRIB"), md5Of("server v2"));
        QCOMPARE(requestedPaths(), QStringList{"/files/manifest.bin"});

        startOver();
        QVERIFY(check());
        // The count covers both runs, so it staying at 1 means that the second run asked nothing:
        // the remembered checksum is that of the version still on offer.
        QCOMPARE(desktop->shown.size(), 1);
        QCOMPARE(folder->read("game/GLOBAL/FE_ATTRIB.bin"), QByteArray("my mod"));

        // A later server version asks again; Yes replaces the file and its pristine copy.
        served("GLOBAL/FE_ATTRIB.bin", "server v3");
        // The manifest must be rebuilt to list v3. The remembered checksum is that of v2 and no
        // longer applies.
        buildManifest({"--non-strict", "GLOBAL/FE_ATTRIB.bin"});
        desktop->answers.enqueue(true);
        startOver();
        QVERIFY(check());
        QCOMPARE(desktop->shown.size(), 2);
        QCOMPARE(folder->read("game/GLOBAL/FE_ATTRIB.bin"), QByteArray("server v3"));
        // The pristine copy moves along with the file, so a later check compares the player's file
        // with v3 and not with v1.
        QCOMPARE(folder->read("game/GLOBAL/FE_ATTRIB.bin.default"), QByteArray("server v3"));
    }

    void feAttribStrictRecordReplacesWithoutAsking()
    {
        served("GLOBAL/FE_ATTRIB.bin", "server v2");
        buildManifest();
        local("GLOBAL/FE_ATTRIB.bin", "my mod");
        local("GLOBAL/FE_ATTRIB.bin.default", "server v1");
        startOver();
        QVERIFY(check());
        QVERIFY(desktop->shown.isEmpty());
        const QStringList log = folder->logLines();
        // The checksums of the old pristine copy and of the player's file are logged before the
        // replacement, which leaves a record of what was overwritten without a question.
        QVERIFY(log.contains("default: '" + md5Of("server v1") + "'"));
        QVERIFY(log.contains("current_md5: '" + md5Of("my mod") + "'"));
        QCOMPARE(folder->read("game/GLOBAL/FE_ATTRIB.bin"), QByteArray("server v2"));
        QCOMPARE(folder->read("game/GLOBAL/FE_ATTRIB.bin.default"), QByteArray("server v2"));
    }
};

// Runs without a graphical session: the dialogs go to ScriptedDesktop, and a QCoreApplication is
// enough for the timers, the network and the translators.
QTEST_GUILESS_MAIN(TestFileChecker)
#include "test_filechecker.moc"
