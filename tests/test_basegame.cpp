/*
 * Drives the base game installation from the player's answers to the files in the chosen folder,
 * with scripted dialogs and local HTTP servers. A typical case queues answers in a
 * ScriptedDesktop, builds an archive, calls installBaseGame and, when that returns true, waits on
 * an Installation that counts failures, successes and status texts. It then checks the boxes, the
 * log, the folder's entries and the requests the server noted. The Installation has to exist
 * before installBaseGame is called, as a failure may be reported before that returns. Resuming is
 * tested with two attempts on one folder, the second judged by its Range header.
 */
#include "basegameinstallation.h"
#include "diskofitsown.h"
#include "folderhttpserver.h"
#include "launchersettings.h"
#include "localdata.h"
#include "manyentryzip.h"
#include "memorybound.h"
#include "randombytes.h"
#include "refserverprocess.h"
#include "replyqueueserver.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "timeleftestimate.h"
#include "ziparchive.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#ifndef Q_OS_WIN
#include "nginxserver.h"
#include "otheruser.h"

#include <unistd.h>
#endif

#include <memory>
#include <optional>

namespace {

// The log texts below are compared with whole lines, so a change of the launcher's wording has to
// be made here too.
const QString downloadStarted = "FileDownloader ## Base game archive download started.";
const QString unpackStarted = "FileDownloader ## GameBaseFiles.zip archive unpacking started.";
const QString unpackFinished = "FileDownloader ## GameBaseFiles.zip archive unpacking finished.";
const QString unpackFailed = "FileDownloader !! GameBaseFiles.zip archive unpacking failed.";
const QString archiveKept = "FileDownloader ## GameBaseFiles.zip is kept for the next attempt, which unpacks it without "
                            "downloading it again.";
const QString keptArchiveUsed = "FileDownloader ## The base game archive kept from the last attempt is unpacked without "
                                "downloading it again.";
// English box texts. They hold only while the English catalogue is installed, as installInEnglish
// does for the length of a run.
const QString unpackError = "Installation aborted: Failed to unpack the game files.";
const QString keptText = "The downloaded archive stays in this folder: the next attempt unpacks it without downloading it again.";

// The box's words for a full disk, in English.
QString noRoomText(const QString &folder)
{
    return "There is not enough space on the disk for the game files in " + folder + ".\nFree up some space on this disk and try again.";
}

// The folder's entries, hidden ones included, sorted.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Looks a text up as the launcher does, so both sides agree whatever catalogue is installed, even
// none.
QString text(const char *key)
{
    return LocalData::tr(key);
}

// Serves as the path in the URL and, behind the server's folder, as the path of the file on disk.
const QString archivePath = "/files/GameBaseFiles.zip";

// A game of a large program, stored as it is, and two small files. Its size differs with the
// seed, as a host may tell versions apart by size and time in whole seconds only.
QList<ZipArchive::Entry> gameEntries(int programSize, quint32 seed)
{
    // With 32 MiB, seed 1 gives a program of 33554436 bytes and seed 2 one of 33554440, so two
    // versions of the archive never have the same size. The program is random, so its bytes differ
    // throughout as well.
    return {{"nfsw.exe", randomBytes(programSize + int(seed) * 4, seed), 0, 0},
            {"GLOBAL/attributes.bin", "attributes " + QByteArray::number(seed)},
            {"readme.txt", "readme"}};
}

// True when the folder holds each file of the game as the archive has it.
bool holdsGame(const QString &folder, const QList<ZipArchive::Entry> &entries)
{
    // Looks only at the files the archive names. Other files in the folder do not make it false,
    // so leftovers need a check of their own.
    for (const ZipArchive::Entry &entry : entries) {
        QFile file(folder + "/" + entry.name);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != entry.content)
            return false;
    }
    return true;
}

// The archive's body bytes the reference server sent, in all, as its request log tells.
qint64 archiveBytesSent(const QJsonArray &requests)
{
    // Counts the looks at the directory together with the downloads. JSON numbers are doubles,
    // which hold sizes like these exactly.
    qint64 sent = 0;
    for (const QJsonValue &request : requests) {
        if (request["path"].toString() == archivePath)
            sent += qint64(request["bodyBytes"].toDouble());
    }
    return sent;
}

// The last request for the archive itself, past the looks at its directory.
QJsonObject archiveDownload(const QJsonArray &requests)
{
    // A look at the directory asks for the last bytes, as in "bytes=-131072", while a resumed
    // download asks for "bytes=16777216-" and a fresh one sends no range. Later matches overwrite
    // earlier ones. The result is empty when there was no download.
    QJsonObject download;
    for (const QJsonValue &request : requests) {
        if (request["path"].toString() == archivePath && !request["headers"]["Range"].toString().startsWith("bytes=-"))
            download = request.toObject();
    }
    return download;
}

// Installs from url with the boxes in English; false unless it started and its outcome came
// `count` times.
bool installInEnglish(LocalData &data, Installation &installation, const QString &url, int count = 1)
{
    // The translator stays installed until the outcome has come, since the boxes are shown during
    // the wait. It is removed before it goes out of scope and before the callers look anything up
    // with text().
    QTranslator english;
    if (!english.load(":/resources/translations/tavrix_en"))
        return false;
    QCoreApplication::installTranslator(&english);
    const bool started = data.installBaseGame(url);
    const bool ended = installation.waitForOutcome(count);
    QCoreApplication::removeTranslator(&english);
    return started && ended;
}

// Answers Yes and the folder for each of `installations`, and notes where each dialog opened.
class FolderDialogDesktop : public ScriptedDesktop
{
public:
    // Each installation takes one answer from both queues: Yes to the question, then the folder.
    // The number must therefore match the attempts the test makes.
    FolderDialogDesktop(const QString &folder, int installations)
    {
        for (int i = 0; i < installations; ++i) {
            answers.enqueue(true);
            folderAnswers.enqueue(folder);
        }
    }
    // Notes the start folder and leaves the answer to the base class, which takes it from the
    // queue.
    QString chooseFolder(const QString &title, const QString &startFolder) override
    {
        startFolders.append(startFolder);
        return ScriptedDesktop::chooseFolder(title, startFolder);
    }

    QStringList startFolders;
};

} // namespace

// Lets a list of archive entries be a column of the test data.
Q_DECLARE_METATYPE(QList<ZipArchive::Entry>)

class TestBaseGame : public QObject
{
    Q_OBJECT

    QString archiveUrl(const RefServerProcess &server) const { return server.url() + "/files/GameBaseFiles.zip"; }

    // Creates the folder as well as naming it. Cases that later use folder.filePath("server")
    // directly rely on this having been called first.
    QString serverFolder(const TestFolder &folder) const
    {
        QDir().mkpath(folder.filePath("server/files"));
        return folder.filePath("server");
    }

private slots:
    void initTestCase()
    {
        // Resources linked in from a static library are not registered by themselves. Without this
        // the catalogues under ":/resources" could not be loaded.
        Q_INIT_RESOURCE(resources);
        Q_INIT_RESOURCE(translations);
    }

    void answeringNoChangesNothing()
    {
        TestFolder folder;
        RefServerProcess server(serverFolder(folder));
        ScriptedDesktop desktop;
        desktop.answers.enqueue(false);
        LocalData data(&desktop);
        Installation installation(data);

        QVERIFY(!data.installBaseGame(archiveUrl(server)));
        QCOMPARE(data.installError, LocalData::None);
        QCOMPARE(desktop.shown.size(), 1);
        QCOMPARE(desktop.shown.first().kind, QString("question"));
        QCOMPARE(desktop.shown.first().text, text("reinstall_base_game"));
        // A refusal is no failure: no signal is sent, the error stays None and the game's path is
        // not saved.
        QCOMPARE(installation.failed.count() + installation.finished.count() + installation.status.count(), 0);
        QCOMPARE(getSettingsLauncher("path_to_game"), QString());
        QVERIFY(server.requests().isEmpty());
    }

    void cancellingTheFolderDialogFails()
    {
        TestFolder folder;
        RefServerProcess server(serverFolder(folder));
        ScriptedDesktop desktop;
        // Yes to the question, but no folder is queued, which stands for a dialog closed without a
        // choice.
        desktop.answers.enqueue(true);
        LocalData data(&desktop);
        Installation installation(data);

        QVERIFY(!data.installBaseGame(archiveUrl(server)));
        QCOMPARE(data.installError, LocalData::FolderNotChosen);
        // The failure is counted without waiting for an outcome: it is reported before
        // installBaseGame returns.
        QCOMPARE(installation.failed.count(), 1);
        QCOMPARE(desktop.shown.size(), 2);
        QCOMPARE(desktop.shown.at(1).kind, QString("folder"));
        QCOMPARE(desktop.shown.at(1).title, text("set_game_path_new"));
        QCOMPARE(getSettingsLauncher("path_to_game"), QString());
        QVERIFY(server.requests().isEmpty());
    }

#ifndef Q_OS_WIN
    // Folder permissions and a read-only file system, as Linux has them.
    void unwritableFolderFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("read-only file system") << "read-only file system";
    }
    void unwritableFolderFails()
    {
        QFETCH(QString, kind);
        TestFolder folder;
        // Used by the row with the read-only file system: not even root can create a file there.
        QString chosen = "/proc";
        // Folder permissions do not bind root: the installation then runs with another user's rights.
        const std::optional<OtherUser> otherUser = OtherUser::find();
        if (kind == "read-only folder") {
            // Root without another user to turn into could write to the folder all the same, and
            // the case would test nothing.
            if (::geteuid() == 0 && !otherUser)
                QSKIP("folder permissions do not bind the superuser, and no other user is at hand");
            chosen = folder.filePath("game");
            QDir().mkpath(chosen);
            // Owner read and execute only: the folder can be listed and entered, but nothing can
            // be created in it.
            QFile::setPermissions(chosen, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        RefServerProcess server(serverFolder(folder));
        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        desktop.folderAnswers.enqueue(chosen);
        LocalData data(&desktop);
        Installation installation(data);

        // The change of user covers just the call under test. The test's folder is handed over
        // first, while the rights to do so are still there, and reset() gives them back before the
        // log, the settings and the folder are read.
        std::optional<AsOtherUser> asOtherUser;
        if (kind == "read-only folder" && otherUser) {
            QVERIFY(otherUser->ownAll(folder.path()));
            asOtherUser.emplace(*otherUser);
            QVERIFY(asOtherUser->active);
        }
        QVERIFY(!data.installBaseGame(archiveUrl(server)));
        asOtherUser.reset();
        QCOMPARE(data.installError, LocalData::FolderAccess);
        QCOMPARE(installation.failed.count(), 1);
        // The chosen path is saved even though the folder turned out not to be writable.
        QCOMPARE(getSettingsLauncher("path_to_game"), chosen + "/nfsw.exe");
        QVERIFY(!folder.logLines().contains(downloadStarted));
        QVERIFY(server.requests().isEmpty());
        QCOMPARE(QDir(chosen).entryList(QDir::Files).filter("GameBaseFiles.zip"), QStringList());
    }

#endif

    void failedDownloadShowsBothMessages_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        // A rule for a path nobody asks for. The archive is not made in this row, so the server
        // has nothing to send for its URL.
        QTest::newRow("not found") << QJsonObject{{"path", "/files/none"}};
        // The archive exists here, but the rule makes the server answer its path with a page of
        // HTML.
        QTest::newRow("error page") << QJsonObject{{"path", "/files/GameBaseFiles.zip"}, {"html", true}};
    }
    void failedDownloadShowsBothMessages()
    {
        QFETCH(QJsonObject, rule);
        TestFolder folder;
        const QString dataFolder = serverFolder(folder);
        if (rule["path"] != "/files/none")
            QVERIFY(ZipArchive::make(dataFolder + "/files/GameBaseFiles.zip", {{"nfsw.exe", randomBytes(2000000), 0, 0}}));
        RefServerProcess server(dataFolder);
        server.rule(rule);
        QDir().mkpath(folder.filePath("game"));
        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        desktop.folderAnswers.enqueue(folder.filePath("game"));
        LocalData data(&desktop);
        Installation installation(data);

        QVERIFY(data.installBaseGame(archiveUrl(server)));
        // A failed download is reported twice, once for the download and once for the unpacking
        // that had nothing to unpack.
        QVERIFY(installation.waitForOutcome(2));
        QCOMPARE(installation.failed.count(), 2);
        QCOMPARE(installation.finished.count(), 0);
        QCOMPARE(data.installError, LocalData::None);
        // The first two entries are the question and the folder dialog, which come before any
        // error box.
        const QList<ScriptedDesktop::Shown> shown = desktop.shown.mid(2);
        QCOMPARE(shown.size(), 2);
        // The text must go on after the fixed opening, so that the box gives a reason.
        QVERIFY2(shown.at(0).text.startsWith(text("download_error_reason"))
                     && shown.at(0).text.size() > text("download_error_reason").size(),
                 qPrintable(shown.at(0).text));
        // Nothing arrived, so there is nothing to go on from.
        QVERIFY(!shown.at(0).text.contains(text("download_resumes")));
        QCOMPARE(shown.at(1).text, text("reinstall_unpack_error"));
        const QStringList log = folder.logLines();
        // The unpacking is logged as started and failed even after a failed download. Comparing
        // positions checks the order, and the first check is needed because indexOf gives -1 for a
        // line that is absent.
        QVERIFY(log.indexOf(downloadStarted) >= 0);
        QVERIFY(log.indexOf(downloadStarted) < log.indexOf(unpackStarted));
        QVERIFY(log.indexOf(unpackStarted) < log.indexOf(unpackFailed));
        QVERIFY(!log.contains(unpackFinished));
        // Neither an archive nor a partial download may stay behind.
        QCOMPARE(QDir(folder.filePath("game")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void installsTheGameIntoTheChosenFolder()
    {
        TestFolder folder;
        // 3000000 bytes is not a multiple of 4096, so the rounding in the logged size below is
        // tested too.
        const QByteArray program = randomBytes(3000000);
        QVERIFY(ZipArchive::make(serverFolder(folder) + "/files/GameBaseFiles.zip",
                                 {{"nfsw.exe", program, 0, 0},
                                  {"GLOBAL/attributes.bin", "attributes"},
                                  {"Sound/", {}},
                                  {"readme.txt", "new readme"}}));
        RefServerProcess server(folder.filePath("server"));
        const QString game = folder.filePath("game");
        QDir().mkpath(game);
        // Two files already in the folder: the readme must be replaced by the archive's, and the
        // old GameBaseFiles.zip, which has no record beside it, must not be unpacked in place of a
        // download.
        folder.write("game/readme.txt", "old readme");
        folder.write("game/GameBaseFiles.zip", "a stale archive");
        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        // Like a drive root, the chosen folder may already end with a slash.
        desktop.folderAnswers.enqueue(game + "/");
        LocalData data(&desktop);
        Installation installation(data);

        QVERIFY(data.installBaseGame(archiveUrl(server)));
        // The archive is unpacked off this thread: nothing has been reported yet.
        QCOMPARE(installation.finished.count(), 0);
        QVERIFY(installation.waitForOutcome());
        QCOMPARE(installation.finished.count(), 1);
        QCOMPARE(installation.failed.count(), 0);
        QCOMPARE(desktop.shown.size(), 2);
        QCOMPARE(data.installError, LocalData::None);

        // The double slash comes from the chosen folder's own slash and the one put before the
        // program's name; the path is saved without tidying.
        QCOMPARE(getSettingsLauncher("path_to_game"), game + "//nfsw.exe");
        QCOMPARE(folder.read("game/nfsw.exe"), program);
        QCOMPARE(folder.read("game/GLOBAL/attributes.bin"), QByteArray("attributes"));
        QCOMPARE(folder.read("game/readme.txt"), QByteArray("new readme"));
        QVERIFY(QFileInfo(game + "/Sound").isDir());
        QVERIFY(!QFile::exists(game + "/GameBaseFiles.zip"));

        const QStringList log = folder.logLines();
        QCOMPARE(log.filter("FileDownloader").mid(0, 3), QStringList({downloadStarted, unpackStarted, unpackFinished}));
        const QStringList status = installation.statusTexts();
        QVERIFY(status.size() >= 2);
        QCOMPARE(status.last(), text("unpacking_base_game"));
        // Matches a text such as "42% | 3.1 MB/s", with the time left after it only when it is
        // known.
        const QRegularExpression progress("^" + QRegularExpression::escape(text("downloading_base_game"))
                                          + "\\d{1,3}% \\| \\d+\\.\\d MB/s( \\| .+)?$");
        for (const QString &line : status.mid(0, status.size() - 1))
            QVERIFY2(progress.match(line).hasMatch(), qPrintable(line));
        // The last progress text before the unpacking must say 100%, however seldom progress is
        // told.
        QVERIFY(status.at(status.size() - 2).contains("100% |"));
        // The directory at the archive's end tells the unpacked size before the download.
        const QJsonArray requests = server.requests();
        // First the last 131072 bytes, 128 KiB, for the directory, then the whole archive without
        // a range.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0)["headers"]["Range"].toString(), QString("bytes=-131072"));
        QCOMPARE(requests.at(1)["headers"]["Range"].toString(), QString());
        for (const QJsonValue &request : requests)
            QCOMPARE(request["path"].toString(), QString("/files/GameBaseFiles.zip"));
        // Sizes are rounded up to blocks of 4096 bytes: 3000000 takes 733 blocks, or 3002368
        // bytes, and the two small files one block each. The folder entry "Sound/" adds nothing,
        // which makes 3010560.
        QVERIFY(log.contains(QString("downloadBaseGameArchive | the archive's files take %1 bytes unpacked")
                                 .arg(3002368 + 4096 + 4096)));
        // Partial files and records have "tavrix" in their names, so none of them may be left
        // after a success.
        QVERIFY(QDir(game).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).filter("tavrix").isEmpty());
    }

    void refusedArchiveWritesNothing_data()
    {
        QTest::addColumn<QList<ZipArchive::Entry>>("entries");
        QTest::addColumn<QString>("plantedLink");
        // If the link were made, GLOBAL would lead to the folder above the game, and
        // GLOBAL/evil.txt would be written beside the game folder.
        QTest::newRow("symbolic link entry")
            << QList<ZipArchive::Entry>{{"nfsw.exe", "program"}, {"GLOBAL", "..", ZipArchive::symlinkMode}, {"GLOBAL/evil.txt", "evil"}}
            << QString();
        // The name stands for the chosen folder itself, so it cannot be a file in it.
        QTest::newRow("an entry named .") << QList<ZipArchive::Entry>{{"nfsw.exe", "program"}, {".", "evil"}} << QString();
#ifndef Q_OS_WIN
        // The archive itself is harmless here. The link is already on the disk and would lead the
        // write to the folder "outside".
        QTest::newRow("a linked folder already in the folder")
            << QList<ZipArchive::Entry>{{"nfsw.exe", "program"}, {"GLOBAL/evil.txt", "evil"}} << "GLOBAL";
#endif
    }
    void refusedArchiveWritesNothing()
    {
        QFETCH(QList<ZipArchive::Entry>, entries);
        QFETCH(QString, plantedLink);
        TestFolder folder;
        QVERIFY(ZipArchive::make(serverFolder(folder) + "/files/GameBaseFiles.zip", entries));
        RefServerProcess server(folder.filePath("server"));
        QDir().mkpath(folder.filePath("game"));
        QDir().mkpath(folder.filePath("outside"));
        // A file beside the chosen folder, with a name close to the folder's own, which the
        // installation must leave as it was.
        folder.write("game.unpacking", "a player's file");
        if (!plantedLink.isEmpty())
            QVERIFY(QFile::link(folder.filePath("outside"), folder.filePath("game/" + plantedLink)));
        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        desktop.folderAnswers.enqueue(folder.filePath("game"));
        LocalData data(&desktop);
        Installation installation(data);

        QVERIFY(data.installBaseGame(archiveUrl(server)));
        QVERIFY(installation.waitForOutcome());
        QCOMPARE(installation.failed.count(), 1);
        QCOMPARE(installation.finished.count(), 0);
        QCOMPARE(desktop.shown.size(), 3);
        QCOMPARE(desktop.shown.last().text, text("reinstall_unpack_error"));
        const QStringList log = folder.logLines();
        const int failedAt = log.indexOf(unpackFailed);
        QVERIFY(failedAt >= 0);
        // The line after the failure gives the reason. value() gives an empty string when there is
        // no such line, so the check fails instead of reading past the end.
        QVERIFY2(log.value(failedAt + 1).startsWith("finishBaseGameUnpack | refused"), qPrintable(log.value(failedAt + 1)));
        // The harmless nfsw.exe comes first in the archive and still must not appear: the refusal
        // comes before any file is put in place. Only the planted link may be there.
        QCOMPARE(QDir(folder.filePath("game")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 plantedLink.isEmpty() ? QStringList() : QStringList{plantedLink});
        QVERIFY(QDir(folder.filePath("outside")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(!QFile::exists(folder.filePath("evil.txt")));
        QCOMPARE(folder.read("game.unpacking"), QByteArray("a player's file"));
    }

#ifndef Q_OS_WIN
    // The chosen folder on a small file system of its own: the archive or its files do not fit.
    // With the archive's size and its directory known, that is told before the download.
    void fullDiskIsReported_data()
    {
        // The program is 3 MiB and stored uncompressed, so the archive and its files take a little
        // over 3 MiB each. A disk of 1 MiB holds neither, and one of 5 MiB holds either but not
        // both.
        QTest::addColumn<qint64>("diskSize");
        QTest::addColumn<bool>("partsServed");
        QTest::newRow("the archive does not fit") << qint64(1024 * 1024) << true;
        QTest::newRow("its files do not fit beside it") << qint64(5 * 1024 * 1024) << true;
        QTest::newRow("its files do not fit, from a host that sends no parts") << qint64(5 * 1024 * 1024) << false;
    }
    void fullDiskIsReported()
    {
        QFETCH(qint64, diskSize);
        QFETCH(bool, partsServed);
        TestFolder folder;
        QVERIFY(ZipArchive::make(serverFolder(folder) + "/files/GameBaseFiles.zip",
                                 {{"readme.txt", "readme"}, {"nfsw.exe", randomBytes(3 * 1024 * 1024), 0, 0}}));
        std::unique_ptr<RefServerProcess> server;
        std::unique_ptr<FolderHttpServer> plainHost;
        if (partsServed)
            server = std::make_unique<RefServerProcess>(folder.filePath("server"));
        else
            plainHost = std::make_unique<FolderHttpServer>(folder.filePath("server"));
        const QString url = (partsServed ? server->url() : plainHost->url()) + "/files/GameBaseFiles.zip";
        const DiskOfItsOwn disk(folder.filePath("game"), diskSize);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        desktop.folderAnswers.enqueue(folder.filePath("game"));
        LocalData data(&desktop);
        Installation installation(data);
        QTranslator english;
        QVERIFY(english.load(":/resources/translations/tavrix_en"));
        QCoreApplication::installTranslator(&english);
        const bool started = data.installBaseGame(url);
        // When the room is checked before the download, both the download and the unpacking report
        // a failure. When only the unpacking finds the disk full, there is a single outcome.
        const bool ended = installation.waitForOutcome(partsServed ? 2 : 1);
        QCoreApplication::removeTranslator(&english);

        QVERIFY(started);
        QVERIFY(ended);
        QCOMPARE(installation.finished.count(), 0);
        const QString game = folder.filePath("game");
        const QStringList shown = desktop.texts().mid(2);
        const QStringList log = folder.logLines();
        if (partsServed) {
            QCOMPARE(shown.size(), 2);
            const QRegularExpression noRoom("^There is not enough free space for the game in " + QRegularExpression::escape(game)
                                            + ": it needs 6\\.1 MB, but only \\d\\.\\d MB is free\\.\\n"
                                              "Free up some space on this disk or choose another folder, then click \"Play\" again\\.$");
            QVERIFY2(noRoom.match(shown.at(0)).hasMatch(), qPrintable(shown.at(0)));
            QCOMPARE(shown.at(1), QString("Installation aborted: Failed to unpack the game files."));
            // The number of bytes still needed depends on what the file system takes for itself,
            // so only its form is checked.
            QCOMPARE(log.filter(QRegularExpression("^FileDownloader !! not enough space on the disk for GameBaseFiles.zip: "
                                                   "\\d+ bytes more needed$")).size(), 1);
            // Not a byte of the archive was written.
            QVERIFY(!QFile::exists(game + "/GameBaseFiles.zip.tavrix-partial"));
        } else {
            // The archive arrived whole: it stays for the next attempt.
            QCOMPARE(shown, QStringList{unpackError + "\n\n" + noRoomText(game) + "\n\n" + keptText});
            QVERIFY(log.filter(QRegularExpression("^finishBaseGameUnpack \\| entry \"nfsw.exe\": does not fit on the disk")).size() == 1);
            // This host does not serve the directory on its own, so the needed room could not be
            // worked out in advance.
            QVERIFY(log.filter("downloadBaseGameArchive | the unpacked size is not known: ").size() == 1);
            QVERIFY(log.contains(archiveKept));
        }
        QVERIFY(log.contains(unpackFailed));
        // The archive is on the disk only where it was downloaded, that is, where the host sends
        // no parts.
        QCOMPARE(QFile::exists(game + "/GameBaseFiles.zip"), !partsServed);
        QVERIFY(!QFile::exists(game + "/nfsw.exe"));
    }
#endif

    // A host that sends the archive without end and without telling its size: the download is
    // stopped while the disk still has room, the box names the disk, and nothing is left.
    void endlessArchiveStopsBeforeTheDiskFills()
    {
        TestFolder folder;
        QVERIFY(ZipArchive::make(serverFolder(folder) + archivePath, gameEntries(1000, 8)));
        RefServerProcess server(folder.filePath("server"));
        server.rule({{"path", archivePath}, {"endless", true}});
        const QString game = folder.filePath("game");
        // 300 MiB leaves the download room to run for a while before it has to stop.
        const DiskOfItsOwn disk(game, 300 * 1024 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        desktop.folderAnswers.enqueue(game);
        LocalData data(&desktop);
        Installation installation(data);
        QVERIFY(installInEnglish(data, installation, archiveUrl(server), 2));
        QCOMPARE(installation.finished.count(), 0);
        // The first box names the full disk as the reason of the download error, the second
        // reports the unpacking that did not happen.
        QCOMPARE(desktop.texts().mid(2), QStringList({"File download error: " + noRoomText(game), unpackError}));
        const QStringList log = folder.logLines();
        // The two captured numbers are the bytes received and the bytes still free; the second is
        // read below.
        const QRegularExpression stopped("^FileDownloader !! The server does not tell the size of GameBaseFiles.zip and it "
                                         "would fill the disk of " + QRegularExpression::escape(game)
                                         + ": stopped after (\\d+) bytes, (\\d+) bytes free\\.$");
        const QStringList stops = log.filter(stopped);
        QCOMPARE(stops.size(), 1);
        // Stopped with room to spare, not by the disk running out.
        QVERIFY2(stopped.match(stops.first()).captured(2).toLongLong() > 0, qPrintable(stops.first()));
        QVERIFY2(log.filter("No space left").isEmpty(), qPrintable(log.filter("No space left").join('\n')));
        // With neither size nor end known, what arrived is of no use to a later attempt and must
        // be removed.
        QCOMPARE(entriesOf(game), QStringList());
    }

    // The look at the directory before the download is answered from another archive than the
    // one then sent, as by a host that serves parts from a stale copy: the room is checked again
    // against the downloaded archive's own directory, and its 200 MB never reach the disk.
    void roomIsCheckedAgainstTheDownloadedArchive()
    {
        TestFolder folder;
        QVERIFY(ZipArchive::make(folder.filePath("small.zip"), {{"nfsw.exe", "program"}}));
        const QByteArray small = folder.read("small.zip");
        // 200 MiB of zeros compress to very little, so this archive fits on the disk of 50 MiB
        // although its content does not.
        QVERIFY(ZipArchive::make(folder.filePath("large.zip"), {{"nfsw.exe", QByteArray(200 * 1024 * 1024, '\0')}}));
        const QByteArray large = folder.read("large.zip");
        // The replies go out in order. The look at the directory gets the small archive as a part
        // that covers it whole, bytes 0 to size - 1; the download then gets the large one.
        ReplyQueueServer host({httpReply("HTTP/1.1 206 Partial Content",
                                         "Content-Range: bytes 0-" + QByteArray::number(small.size() - 1) + "/"
                                             + QByteArray::number(small.size()) + "\r\n",
                                         small),
                               httpReply("HTTP/1.1 200 OK", "ETag: \"large\"\r\n", large)});
        const QString game = folder.filePath("game");
        const DiskOfItsOwn disk(game, 50 * 1024 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        desktop.folderAnswers.enqueue(game);
        LocalData data(&desktop);
        Installation installation(data);
        QVERIFY(installInEnglish(data, installation, host.url() + "/GameBaseFiles.zip"));
        QCOMPARE(installation.failed.count(), 1);
        QCOMPARE(host.requests.size(), 2);
        QCOMPARE(desktop.texts().mid(2), QStringList{unpackError + "\n\n" + noRoomText(game) + "\n\n" + keptText});
        const QStringList log = folder.logLines();
        // The check before the download saw the small archive: 7 bytes, rounded up to one block of
        // 4096, which fits.
        QVERIFY(log.contains("downloadBaseGameArchive | the archive's files take 4096 bytes unpacked"));
        // The second check reads the large archive's directory: 200 * 1024 * 1024 is 209715200
        // bytes.
        QCOMPARE(log.filter(QRegularExpression("^finishBaseGameUnpack \\| entry \"nfsw.exe\": does not fit on the disk of "
                                               + QRegularExpression::escape(game)
                                               + " \\(\\d+ bytes more needed; the archive's files take 209715200 bytes unpacked\\)$"))
                     .size(),
                 1);
        // The archive arrived whole and stays with the record that says so, but no part of
        // nfsw.exe does.
        QCOMPARE(entriesOf(game), QStringList({"GameBaseFiles.zip", "GameBaseFiles.zip.tavrix-complete"}));
    }

    // A cut download: what arrived is kept only when the server named its version and size, so
    // that the next attempt can ask for the rest of just that; else it is removed at once.
    void cutPartialIsKeptOnlyWhenItCanBeResumed_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no version") << QByteArray() << false;
        QTest::newRow("an ETag") << QByteArray("ETag: \"v1\"\r\n") << true;
        // A weak ETag does not promise the same bytes, and HTTP does not allow it in If-Range, so
        // it counts as no version.
        QTest::newRow("a weak ETag") << QByteArray("ETag: W/\"v1\"\r\n") << false;
        QTest::newRow("a date") << QByteArray("Last-Modified: Mon, 04 Jan 2027 08:00:00 GMT\r\n") << true;
    }
    void cutPartialIsKeptOnlyWhenItCanBeResumed()
    {
        QFETCH(QByteArray, headers);
        QFETCH(bool, kept);
        TestFolder folder;
        QVERIFY(ZipArchive::make(folder.filePath("whole.zip"), gameEntries(1024 * 1024, 6)));
        const QByteArray archive = folder.read("whole.zip");
        // The look at the directory gets a 404, which must not stop the download. The download's
        // reply announces the full size but carries only half of the archive, so the connection
        // ends too early.
        ReplyQueueServer host({httpReply("HTTP/1.1 404 Not Found", {}, {}),
                               httpReply("HTTP/1.1 200 OK", headers, archive.left(archive.size() / 2), archive.size())});
        const QString game = folder.filePath("game");
        QDir().mkpath(game);
        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        desktop.folderAnswers.enqueue(game);
        LocalData data(&desktop);
        Installation installation(data);

        QVERIFY(data.installBaseGame(host.url() + "/GameBaseFiles.zip"));
        QVERIFY(installation.waitForOutcome(2));
        const QStringList shown = desktop.texts().mid(2);
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.at(0).startsWith(text("download_error_reason")), qPrintable(shown.at(0)));
        // The box may promise that the next attempt goes on only where the bytes were really kept.
        QCOMPARE(shown.at(0).endsWith("\n\n" + text("download_resumes")), kept);
        // The partial file and its record belong together: either both stay or neither does.
        QCOMPARE(entriesOf(game), kept ? QStringList({"GameBaseFiles.zip.tavrix-partial", "GameBaseFiles.zip.tavrix-partial.resume"})
                                       : QStringList());
        QCOMPARE(folder.logLines().contains(
                     QString("FileDownloader ## %1 bytes of the base game archive are kept for the next attempt.").arg(archive.size() / 2)),
                 kept);
    }

    // An archive that arrived whole but did not fit beside its files stays; once there is room,
    // the next attempt unpacks it without a single request. One that changed meanwhile is
    // downloaded again.
    void keptArchiveIsUnpackedWithoutDownloading_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("as it was kept") << false;
        QTest::newRow("changed since") << true;
    }
    void keptArchiveIsUnpackedWithoutDownloading()
    {
        QFETCH(bool, changed);
        TestFolder folder;
        const QList<ZipArchive::Entry> entries = gameEntries(3 * 1024 * 1024, 7);
        QVERIFY(ZipArchive::make(folder.filePath("whole.zip"), entries));
        const QByteArray archive = folder.read("whole.zip");
        // The host sends no parts, so the room for the files is not known before the download.
        const QByteArray noPart = httpReply("HTTP/1.1 200 OK", {}, "not a part");
        const QByteArray whole = httpReply("HTTP/1.1 200 OK", "ETag: \"7\"\r\n", archive);
        // Two replies for each attempt. The unchanged archive needs only the first pair, and the
        // number of requests noted shows whether the second was used.
        ReplyQueueServer host({noPart, whole, noPart, whole});
        const QString url = host.url() + "/GameBaseFiles.zip";
        const QString game = folder.filePath("game");
        // Of the 8 MiB the ballast takes 3 and the archive a little over 3, so under 2 are left
        // for a program of 3 MiB. Without the ballast nearly 5 are free and it fits.
        const DiskOfItsOwn disk(game, 8 * 1024 * 1024);
        if (!disk.mounted)
            QSKIP("a file system of its own needs the right to mount one");
        folder.write("game/ballast.bin", QByteArray(3 * 1024 * 1024, 'b'));
        FolderDialogDesktop desktop(game, 2);
        LocalData data(&desktop);
        Installation first(data);
        QVERIFY(installInEnglish(data, first, url));
        QCOMPARE(first.failed.count(), 1);
        QCOMPARE(desktop.texts().mid(2), QStringList{unpackError + "\n\n" + noRoomText(game) + "\n\n" + keptText});
        // The record ending in ".tavrix-complete" is what lets the next attempt know the archive
        // for a whole one.
        QCOMPARE(entriesOf(game), QStringList({"GameBaseFiles.zip", "GameBaseFiles.zip.tavrix-complete", "ballast.bin"}));
        QCOMPARE(folder.read("game/GameBaseFiles.zip"), archive);
        QVERIFY(folder.logLines().contains(archiveKept));
        QCOMPARE(host.requests.size(), 2);
        QVERIFY(QFile::remove(game + "/ballast.bin"));
        if (changed) {
            // One byte more is enough: the archive no longer is the file its record was made for,
            // so it must not be used.
            QFile kept(game + "/GameBaseFiles.zip");
            QVERIFY(kept.open(QIODevice::Append));
            kept.write("x");
        }

        // A second Installation on the same LocalData counts the new attempt from zero.
        Installation again(data);
        QVERIFY(data.installBaseGame(url));
        QVERIFY(again.waitForOutcome());
        QCOMPARE(again.finished.count(), 1);
        // No request at all for the kept archive, not even for its directory; the changed one
        // costs a look and a download again.
        QCOMPARE(host.requests.size(), changed ? 4 : 2);
        const QStringList log = folder.logLines();
        QCOMPARE(log.contains(keptArchiveUsed), !changed);
        QCOMPARE(log.filter(downloadStarted).size(), changed ? 2 : 1);
        QVERIFY(holdsGame(game, entries));
        // After the success neither the archive nor its record is left, in either row.
        QCOMPARE(entriesOf(game), QStringList({"GLOBAL", "nfsw.exe", "readme.txt"}));
    }

#ifdef Q_OS_LINUX
    // The archive's directory is read entry by entry: a million entries take no more memory than
    // a few. The unpacking runs in a process of its own, which tells its peak.
    void millionEntriesUnpackInLittleMemory()
    {
        TestFolder folder;
        const QString archive = folder.filePath("GameBaseFiles.zip");
        // Counted from 0, the last entry is number 1000002. The two files checked at the end show
        // a thousand entries to a folder: number 1000002 lies in f1000.
        const qint64 entries = 1000003;
        QVERIFY(writeManyEmptyEntries(archive, entries));
        QProcess harness;
        QProcessEnvironment environment = programEnvironment();
        environment.insert("XDG_RUNTIME_DIR", folder.path());
        harness.setProcessEnvironment(environment);
        harness.setWorkingDirectory(folder.path());
        harness.start(UNPACK_HARNESS, {archive, folder.filePath("game")});
        // Up to fifteen minutes, since a million files have to be created.
        QVERIFY(harness.waitForFinished(900000));
        QCOMPARE(harness.exitCode(), 0);
        // The harness prints its outcome and its peak memory in KiB, parted by a space. With
        // shorter output value() gives an empty string, which reads as 0 and fails the check
        // below.
        const QList<QByteArray> outcome = harness.readAllStandardOutput().trimmed().split(' ');
        const qint64 peakKiB = outcome.value(1).toLongLong();
        qInfo().noquote() << QString("%1 entries unpacked with a peak of %2 MiB").arg(entries).arg(peakKiB / 1024.0, 0, 'f', 1);
        QCOMPARE(outcome.value(0), QByteArray("finished"));
        // The bound starts from 150 MiB, about 157 bytes an entry with the program itself
        // included, so a list of the entries held in memory would soon show.
        QVERIFY2(peakKiB > 0 && peakKiB < residentMemoryBound(150 * 1024), qPrintable(QString::number(peakKiB)));
        QVERIFY(QFileInfo(folder.filePath("game/f0000/e0000000")).isFile());
        QVERIFY(QFileInfo(folder.filePath("game/f1000/e1000002")).isFile());
        // The archive is removed after the unpacking, so it cannot be looked at again here.
        QVERIFY(!QFile::exists(archive));
    }
#endif

    // The server cuts the download half way: the player is told that the next attempt goes on
    // from there, and it asks for the rest and appends it. When the archive changed meanwhile,
    // its rest would not fit the bytes kept: the server sends it whole (If-Range), and the
    // download starts again.
    void cutDownloadResumesWhereItStopped_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("the same archive") << false;
        QTest::newRow("a changed archive") << true;
    }
    void cutDownloadResumesWhereItStopped()
    {
        QFETCH(bool, changed);
        TestFolder folder;
        const QList<ZipArchive::Entry> game = gameEntries(32 * 1024 * 1024, 1);
        QVERIFY(ZipArchive::make(serverFolder(folder) + archivePath, game));
        const qint64 size = QFileInfo(folder.filePath("server") + archivePath).size();
        RefServerProcess server(folder.filePath("server"));
        // The server stops sending after half of the body, rounded down. The size goes as a double
        // because that is how JSON holds numbers.
        server.rule({{"path", archivePath}, {"cutAfter", double(size / 2)}});
        const QString gameFolder = folder.filePath("game");
        QDir().mkpath(gameFolder);
        FolderDialogDesktop desktop(gameFolder, 2);
        LocalData data(&desktop);

        Installation cut(data);
        QVERIFY(data.installBaseGame(archiveUrl(server)));
        QVERIFY(cut.waitForOutcome(2));
        QCOMPARE(cut.finished.count(), 0);
        const QStringList shown = desktop.texts().mid(2);
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.at(0).startsWith(text("download_error_reason")) && shown.at(0).endsWith("\n\n" + text("download_resumes")),
                 qPrintable(shown.at(0)));
        QCOMPARE(shown.at(1), text("reinstall_unpack_error"));
        // Each byte sent before the cut must have reached the disk.
        QCOMPARE(QFileInfo(gameFolder + "/GameBaseFiles.zip.tavrix-partial").size(), size / 2);
        QVERIFY(folder.logLines().contains(
            QString("FileDownloader ## %1 bytes of the base game archive are kept for the next attempt.").arg(size / 2)));
        // Read before reset(), so that the first attempt's bytes can be added to those of the
        // second further down.
        qint64 sent = archiveBytesSent(server.requests());
        server.reset();
        // Another seed changes the size by 4 bytes and the content throughout, so bytes kept from
        // the first archive would not fit the second.
        const QList<ZipArchive::Entry> second = changed ? gameEntries(32 * 1024 * 1024, 2) : game;
        if (changed)
            QVERIFY(ZipArchive::make(folder.filePath("server") + archivePath, second));

        Installation again(data);
        QVERIFY(data.installBaseGame(archiveUrl(server)));
        QVERIFY(again.waitForOutcome());
        QCOMPARE(again.finished.count(), 1);
        // The dialog opened where the download could go on.
        QCOMPARE(desktop.startFolders, (QStringList{QDir::homePath(), gameFolder + "/"}));
        const QJsonArray requests = server.requests();
        const QJsonObject download = archiveDownload(requests);
        // The first byte asked for is the number of bytes kept: with bytes 0 to size / 2 - 1 on
        // the disk, the rest begins at size / 2.
        QCOMPARE(download["headers"].toObject()["Range"].toString(), QString("bytes=%1-").arg(size / 2));
        // A leading quote means a strong ETag, as neither a weak one nor a date begins with it.
        QVERIFY(download["headers"].toObject()["If-Range"].toString().startsWith('"'));
        // 206 sends just the rest, 200 the whole new archive. The request is the same in both
        // rows; the server decides by If-Range.
        QCOMPARE(download["status"].toInt(), changed ? 200 : 206);
        const QStringList log = folder.logLines();
        if (changed) {
            QVERIFY(log.contains("FileDownloader ## The server sent the whole base game archive again: the download starts "
                                 "from the beginning."));
        } else {
            sent += archiveBytesSent(requests);
            // Both attempts together may cost 5 % more than the archive, which leaves room for the
            // looks at the directory. Starting again from the beginning would come to about 150 %.
            QVERIFY2(sent <= size * 105 / 100, qPrintable(QString("%1 bytes sent for %2").arg(sent).arg(size)));
            QVERIFY(log.contains(
                QString("FileDownloader ## Base game archive download resumed at %1 of %2 bytes.").arg(size / 2).arg(size)));
        }
        // Shows that the appended rest fits the kept half, and that after a change nothing of the
        // old archive got into the new files.
        QVERIFY(holdsGame(gameFolder, second));
        QVERIFY(QDir(gameFolder).entryList(QDir::Files | QDir::Hidden).filter("GameBaseFiles").isEmpty());
    }

    // Closing the launcher's window ends the process at once, mid-download; the next start
    // goes on from what reached the disk.
    void closedLauncherResumesAtTheNextStart()
    {
        TestFolder folder;
        const QList<ZipArchive::Entry> game = gameEntries(64 * 1024 * 1024, 3);
        QVERIFY(ZipArchive::make(serverFolder(folder) + archivePath, game));
        const qint64 size = QFileInfo(folder.filePath("server") + archivePath).size();
        RefServerProcess server(folder.filePath("server"));
        const QString gameFolder = folder.filePath("game");
        QDir().mkpath(gameFolder);
        QProcess launcher;
        QProcessEnvironment environment = programEnvironment();
        environment.insert("XDG_RUNTIME_DIR", folder.path());
        launcher.setProcessEnvironment(environment);
        launcher.setWorkingDirectory(folder.path());
        // A process of its own plays the launcher, as an exit in the middle of a download would
        // end the test too. The last argument is three tenths of the archive's size in bytes.
        launcher.start(BASEGAME_HARNESS, {archiveUrl(server), gameFolder, QString::number(size * 3 / 10)});
        QVERIFY(launcher.waitForFinished(60000));
        QCOMPARE(launcher.exitCode(), 0);
        // How much reached the disk depends on the moment of the exit, so the size is measured and
        // then expected in the second attempt's range.
        const qint64 kept = QFileInfo(gameFolder + "/GameBaseFiles.zip.tavrix-partial").size();
        QVERIFY2(kept > 0 && kept < size, qPrintable(QString::number(kept)));
        QVERIFY(folder.logLines().contains("Quit ## Exit has been requested."));

        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        desktop.folderAnswers.enqueue(gameFolder);
        LocalData data(&desktop);
        Installation installation(data);
        QVERIFY(data.installBaseGame(archiveUrl(server)));
        QVERIFY(installation.waitForOutcome());
        QCOMPARE(installation.finished.count(), 1);
        // The new LocalData shares nothing in memory with the process that ended: the position can
        // come only from the files it left.
        QCOMPARE(archiveDownload(server.requests())["headers"].toObject()["Range"].toString(), QString("bytes=%1-").arg(kept));
        QVERIFY(folder.logLines().contains(
            QString("FileDownloader ## Base game archive download resumed at %1 of %2 bytes.").arg(kept).arg(size)));
        QVERIFY(holdsGame(gameFolder, game));
    }

#ifndef Q_OS_WIN
    // nginx as the file host: cut by its shutdown a fifth into the download and started again,
    // it sends the rest, or the whole archive when it changed meanwhile.
    void resumesFromNginx_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("the same archive") << false;
        QTest::newRow("a changed archive") << true;
    }
    void resumesFromNginx()
    {
        QFETCH(bool, changed);
        TestFolder folder;
        const QString files = folder.filePath("files");
        const QList<ZipArchive::Entry> game = gameEntries(64 * 1024 * 1024, 4);
        QDir().mkpath(files);
        QVERIFY(ZipArchive::make(files + "/GameBaseFiles.zip", game));
        const qint64 size = QFileInfo(files + "/GameBaseFiles.zip").size();
        NginxServer nginx;
        const QString url = nginx.start(files);
        QVERIFY(!url.isEmpty());
        const QString gameFolder = folder.filePath("game");
        QDir().mkpath(gameFolder);
        FolderDialogDesktop desktop(gameFolder, 2);
        LocalData data(&desktop);
        // Progress is told at most ten times a second, too seldom for a download this fast.
        const QString partial = gameFolder + "/GameBaseFiles.zip.tavrix-partial";
        // Looks at the partial file every millisecond and shuts nginx down once a fifth has
        // arrived. It stops itself first, so nginx is stopped only once.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (QFileInfo(partial).size() >= size / 5) {
                watch.stop();
                nginx.stop();
            }
        });
        watch.start(1);
        Installation cut(data);
        QVERIFY(data.installBaseGame(url + "/GameBaseFiles.zip"));
        QVERIFY(cut.waitForOutcome(2));
        QCOMPARE(cut.finished.count(), 0);
        // An idle timer proves that the download failed through this shutdown and not for another
        // reason before it.
        QVERIFY(!watch.isActive());
        const qint64 kept = QFileInfo(partial).size();
        // The shutdown is not exact to the byte, so only the range is checked. A full file would
        // leave nothing to resume.
        QVERIFY2(kept > 0 && kept < size, qPrintable(QString::number(kept)));
        const QList<ZipArchive::Entry> second = changed ? gameEntries(64 * 1024 * 1024, 5) : game;
        if (changed)
            QVERIFY(ZipArchive::make(files + "/GameBaseFiles.zip", second));
        const qint64 secondSize = QFileInfo(files + "/GameBaseFiles.zip").size();
        // Drops the first attempt's requests, so that the two expected below are those of the
        // second.
        nginx.forgetRequests();
        // The server has to come back at the same URL, since the resume record is saved for the
        // URL of the download.
        QCOMPARE(nginx.start(files), url);

        Installation again(data);
        QVERIFY(data.installBaseGame(url + "/GameBaseFiles.zip"));
        QVERIFY(again.waitForOutcome());
        QCOMPARE(again.finished.count(), 1);
        const QList<NginxServer::Request> requests = nginx.requests(2);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).range, QString("bytes=-131072"));
        QCOMPARE(requests.at(1).range, QString("bytes=%1-").arg(kept));
        QVERIFY(!requests.at(1).ifRange.isEmpty());
        QCOMPARE(requests.at(1).status, changed ? 200 : 206);
        // With 13 MiB kept of 64, the same archive costs the other 51, while a changed one is sent
        // in full.
        QCOMPARE(requests.at(1).bodyBytes, changed ? secondSize : size - kept);
        QVERIFY(holdsGame(gameFolder, second));
    }
#endif

    // Samples of (milliseconds, MiB received) and the seconds left for a size in MiB.
    void timeLeftFollowsTheRecentPace_data()
    {
        using Samples = QList<QPair<qint64, qint64>>;
        // The result -1 means that no time can be told, which differs from 0, when nothing is left
        // to download.
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<qint64>("totalMiB");
        QTest::addColumn<qint64>("secondsLeft");
        // 4 MiB in 2 seconds are 2 MiB a second, so the remaining 6 take 3 seconds.
        QTest::newRow("a steady pace") << Samples{{0, 0}, {500, 1}, {1000, 2}, {1500, 3}, {2000, 4}} << qint64(10) << qint64(3);
        // At 3 MiB a second the remaining 7 take 2.33 seconds, which becomes 3.
        QTest::newRow("rounded up") << Samples{{0, 0}, {1000, 3}} << qint64(10) << qint64(3);
        // The samples span only 900 ms, too short a time to tell a pace from.
        QTest::newRow("less than a second to go on") << Samples{{0, 0}, {400, 1}, {900, 2}} << qint64(10) << qint64(-1);
        QTest::newRow("size untold") << Samples{{0, 0}, {2000, 4}} << qint64(-1) << qint64(-1);
        // A pace of zero must not be divided by: the time left is unknown.
        QTest::newRow("nothing arrives") << Samples{{0, 5}, {2000, 5}} << qint64(10) << qint64(-1);
        Samples slowing;
        // Ten seconds at 10 MiB a second reach 100 MiB, then ten more at 1 MiB a second reach 110.
        // The 60 MiB missing from 170 take 60 seconds at the recent pace; the average of 5.5 MiB a
        // second over the whole time would say 11.
        for (qint64 second = 0; second <= 10; ++second)
            slowing.append({second * 1000, second * 10});
        for (qint64 second = 11; second <= 20; ++second)
            slowing.append({second * 1000, 100 + (second - 10)});
        // Only the last ten seconds count: 1 MiB a second.
        QTest::newRow("a line that slowed down") << slowing << qint64(170) << qint64(60);
        // The count falls from 40 MiB to 1, as when the server sends the archive from its
        // beginning. The samples before that no longer tell a pace, and the one after it is not
        // enough.
        QTest::newRow("started over") << Samples{{0, 0}, {2000, 40}, {2100, 1}} << qint64(100) << qint64(-1);
        QTest::newRow("all there") << Samples{{0, 0}, {2000, 10}} << qint64(10) << qint64(0);
    }
    void timeLeftFollowsTheRecentPace()
    {
        using Samples = QList<QPair<qint64, qint64>>;
        QFETCH(Samples, samples);
        QFETCH(qint64, totalMiB);
        QFETCH(qint64, secondsLeft);
        TimeLeftEstimate estimate;
        for (const auto &sample : samples)
            estimate.add(sample.first, sample.second << 20);
        // Shifting by 20 turns MiB into bytes. An unknown size stays -1 and is not shifted.
        QCOMPARE(estimate.secondsLeft(totalMiB < 0 ? -1 : totalMiB << 20), secondsLeft);
    }

    void statusTellsTheTimeLeft_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<QString>("status");
        const QString en = "Downloading the base game files: 50% | 3.1 MB/s";
        const QString ru = "Загрузка файлов базовой игры: 50% | 3.1 MB/s";
        QTest::newRow("en unknown") << "en" << qint64(-1) << en;
        // With 0 seconds left the text is the same as with an unknown time: nothing is added after
        // the speed.
        QTest::newRow("en nothing left") << "en" << qint64(0) << en;
        QTest::newRow("en seconds") << "en" << qint64(42) << en + " | 42 s left";
        // 754 seconds are 12.6 minutes, shown as 13.
        QTest::newRow("en minutes, rounded up") << "en" << qint64(754) << en + " | 13 min left";
        // 3725 seconds are 62.1 minutes, rounded up to 63 before the hour is split off: 1 h 3 min.
        QTest::newRow("en hours") << "en" << qint64(3725) << en + " | 1 h 3 min left";
        QTest::newRow("ru seconds") << "ru" << qint64(42) << ru + " | ещё 42 с";
        QTest::newRow("ru minutes") << "ru" << qint64(754) << ru + " | ещё 13 мин";
        QTest::newRow("ru hours") << "ru" << qint64(3725) << ru + " | ещё 1 ч 3 мин";
    }
    void statusTellsTheTimeLeft()
    {
        QFETCH(QString, language);
        QFETCH(qint64, secondsLeft);
        QFETCH(QString, status);
        TestFolder folder;
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        QTranslator catalogue;
        QVERIFY(catalogue.load(":/resources/translations/tavrix_" + language));
        QCoreApplication::installTranslator(&catalogue);
        // 52428800 of 104857600 bytes make the 50%, and 3.14159 is cut to one decimal. The
        // catalogue has to be installed during this call, as the text is put together here.
        const QString shown = data.baseGameDownloadStatus(52428800, 104857600, 3.14159, secondsLeft);
        QCoreApplication::removeTranslator(&catalogue);
        QCOMPARE(shown, status);
    }

    void waitEndsWhenTheArchiveCannotBeCreated()
    {
        TestFolder folder;
        RefServerProcess server(serverFolder(folder));
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        Installation installation(data);
        // A wait that never ends is broken off, so the test fails instead of hanging.
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Leaves the event loops of this thread, so a download still waiting in one returns and
        // the flag tells why.
        connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(20000);

        // Called directly, past the question and the folder dialog, with a target in a folder that
        // does not exist, so the file cannot be opened. The call has to come back by itself.
        data.downloadBaseGameArchive(archiveUrl(server), folder.filePath("missing/GameBaseFiles.zip"));
        QVERIFY(!timedOut);
        QVERIFY(desktop.shown.isEmpty());
        // A look at the archive's directory is allowed, but the archive itself must not be asked
        // for when there is nowhere to write it.
        QVERIFY(archiveDownload(server.requests()).isEmpty());
        QCOMPARE(folder.logLines().filter("FileDownloader"), QStringList({downloadStarted}));
    }
};

QTEST_GUILESS_MAIN(TestBaseGame)
#include "test_basegame.moc"
