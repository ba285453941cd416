#include "diskofitsown.h"
#include "launchersettings.h"
#include "localdata.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "testfolder.h"
#include "ziparchive.h"

#include <QDir>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

const QString downloadStarted = "FileDownloader ## Base game archive download started.";
const QString unpackStarted = "FileDownloader ## GameBaseFiles.zip archive unpacking started.";
const QString unpackFinished = "FileDownloader ## GameBaseFiles.zip archive unpacking finished.";
const QString unpackFailed = "FileDownloader !! GameBaseFiles.zip archive unpacking failed.";

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QString text(const char *key)
{
    return LocalData::tr(key);
}

// Everything one installation shows and signals.
struct Installation {
    explicit Installation(LocalData &data)
        : failed(&data, &LocalData::reInstallFailed)
        , finished(&data, &LocalData::unpackFinished)
        , status(&data, &LocalData::downloading)
    {
    }
    // Waits until the outcome has been reported `count` times in all.
    bool waitForOutcome(int count = 1)
    {
        return QTest::qWaitFor([&] { return failed.count() + finished.count() >= count; }, 60000);
    }
    QStringList statusTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &arguments : status)
            texts.append(arguments.at(0).toString());
        return texts;
    }

    QSignalSpy failed;
    QSignalSpy finished;
    QSignalSpy status;
};

} // namespace

Q_DECLARE_METATYPE(QList<ZipArchive::Entry>)

class TestBaseGame : public QObject
{
    Q_OBJECT

    QString archiveUrl(const RefServerProcess &server) const { return server.url() + "/files/GameBaseFiles.zip"; }

    QString serverFolder(const TestFolder &folder) const
    {
        QDir().mkpath(folder.filePath("server/files"));
        return folder.filePath("server");
    }

private slots:
    void initTestCase()
    {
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
        QCOMPARE(installation.failed.count() + installation.finished.count() + installation.status.count(), 0);
        QCOMPARE(getSettingsLauncher("path_to_game"), QString());
        QVERIFY(server.requests().isEmpty());
    }

    void cancellingTheFolderDialogFails()
    {
        TestFolder folder;
        RefServerProcess server(serverFolder(folder));
        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        LocalData data(&desktop);
        Installation installation(data);

        QVERIFY(!data.installBaseGame(archiveUrl(server)));
        QCOMPARE(data.installError, LocalData::FolderNotChosen);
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
        QString chosen = "/proc";
        if (kind == "read-only folder") {
            if (::geteuid() == 0)
                QSKIP("folder permissions do not bind the superuser");
            chosen = folder.filePath("game");
            QDir().mkpath(chosen);
            QFile::setPermissions(chosen, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        RefServerProcess server(serverFolder(folder));
        ScriptedDesktop desktop;
        desktop.answers.enqueue(true);
        desktop.folderAnswers.enqueue(chosen);
        LocalData data(&desktop);
        Installation installation(data);

        QVERIFY(!data.installBaseGame(archiveUrl(server)));
        QCOMPARE(data.installError, LocalData::FolderAccess);
        QCOMPARE(installation.failed.count(), 1);
        QCOMPARE(getSettingsLauncher("path_to_game"), chosen + "/nfsw.exe");
        QVERIFY(!folder.logLines().contains(downloadStarted));
        QVERIFY(server.requests().isEmpty());
        QCOMPARE(QDir(chosen).entryList(QDir::Files).filter("GameBaseFiles.zip"), QStringList());
    }

#endif

    void failedDownloadShowsBothMessages_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::newRow("not found") << QJsonObject{{"path", "/files/none"}};
        QTest::newRow("connection cut mid-body")
            << QJsonObject{{"path", "/files/GameBaseFiles.zip"}, {"cutAfter", 100000}};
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
        QVERIFY(installation.waitForOutcome(2));
        QCOMPARE(installation.failed.count(), 2);
        QCOMPARE(installation.finished.count(), 0);
        QCOMPARE(data.installError, LocalData::None);
        const QList<ScriptedDesktop::Shown> shown = desktop.shown.mid(2);
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.at(0).text.startsWith(text("download_error_reason"))
                     && shown.at(0).text.size() > text("download_error_reason").size(),
                 qPrintable(shown.at(0).text));
        QCOMPARE(shown.at(1).text, text("reinstall_unpack_error"));
        const QStringList log = folder.logLines();
        QVERIFY(log.indexOf(downloadStarted) >= 0);
        QVERIFY(log.indexOf(downloadStarted) < log.indexOf(unpackStarted));
        QVERIFY(log.indexOf(unpackStarted) < log.indexOf(unpackFailed));
        QVERIFY(!log.contains(unpackFinished));
        QCOMPARE(QDir(folder.filePath("game")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void installsTheGameIntoTheChosenFolder()
    {
        TestFolder folder;
        const QByteArray program = randomBytes(3000000);
        QVERIFY(ZipArchive::make(serverFolder(folder) + "/files/GameBaseFiles.zip",
                                 {{"nfsw.exe", program, 0, 0},
                                  {"GLOBAL/attributes.bin", "attributes"},
                                  {"Sound/", {}},
                                  {"readme.txt", "new readme"}}));
        RefServerProcess server(folder.filePath("server"));
        const QString game = folder.filePath("game");
        QDir().mkpath(game);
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
        const QRegularExpression progress("^" + QRegularExpression::escape(text("downloading_base_game"))
                                          + "\\d{1,3}% \\| \\d+\\.\\d MB/s$");
        for (const QString &line : status.mid(0, status.size() - 1))
            QVERIFY2(progress.match(line).hasMatch(), qPrintable(line));
        QVERIFY(status.at(status.size() - 2).contains("100% |"));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().at(0)["path"].toString(), QString("/files/GameBaseFiles.zip"));
    }

    void refusedArchiveWritesNothing_data()
    {
        QTest::addColumn<QList<ZipArchive::Entry>>("entries");
        QTest::addColumn<QString>("plantedLink");
        QTest::newRow("symbolic link entry")
            << QList<ZipArchive::Entry>{{"nfsw.exe", "program"}, {"GLOBAL", "..", ZipArchive::symlinkMode}, {"GLOBAL/evil.txt", "evil"}}
            << QString();
        QTest::newRow("an entry named .") << QList<ZipArchive::Entry>{{"nfsw.exe", "program"}, {".", "evil"}} << QString();
#ifndef Q_OS_WIN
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
        QVERIFY2(log.value(failedAt + 1).startsWith("finishBaseGameUnpack | refused"), qPrintable(log.value(failedAt + 1)));
        QCOMPARE(QDir(folder.filePath("game")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 plantedLink.isEmpty() ? QStringList() : QStringList{plantedLink});
        QVERIFY(QDir(folder.filePath("outside")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(!QFile::exists(folder.filePath("evil.txt")));
        QCOMPARE(folder.read("game.unpacking"), QByteArray("a player's file"));
    }

#ifndef Q_OS_WIN
    // The chosen folder on a small file system of its own: the archive or its files do not fit.
    void fullDiskIsReported_data()
    {
        QTest::addColumn<qint64>("diskSize");
        QTest::addColumn<bool>("duringDownload");
        QTest::newRow("the archive does not fit") << qint64(1024 * 1024) << true;
        QTest::newRow("its files do not fit beside it") << qint64(5 * 1024 * 1024) << false;
    }
    void fullDiskIsReported()
    {
        QFETCH(qint64, diskSize);
        QFETCH(bool, duringDownload);
        TestFolder folder;
        QVERIFY(ZipArchive::make(serverFolder(folder) + "/files/GameBaseFiles.zip",
                                 {{"readme.txt", "readme"}, {"nfsw.exe", randomBytes(3 * 1024 * 1024), 0, 0}}));
        RefServerProcess server(folder.filePath("server"));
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
        const bool started = data.installBaseGame(archiveUrl(server));
        const bool ended = installation.waitForOutcome(duringDownload ? 2 : 1);
        QCoreApplication::removeTranslator(&english);

        QVERIFY(started);
        QVERIFY(ended);
        QCOMPARE(installation.finished.count(), 0);
        const QString noRoom = "There is not enough space on the disk for the game files in " + folder.filePath("game")
                               + ".\nFree up some space on this disk and try again.";
        const QStringList shown = desktop.texts().mid(2);
        const QStringList log = folder.logLines();
        if (duringDownload) {
            QCOMPARE(shown, QStringList({"File download error: " + noRoom,
                                         "Installation aborted: Failed to unpack the game files."}));
            QVERIFY(log.filter(QRegularExpression("^FileDownloader !! not enough space on the disk for GameBaseFiles.zip: "
                                                  "\\d+ bytes more needed$")).size() == 1);
        } else {
            QCOMPARE(shown, QStringList{"Installation aborted: Failed to unpack the game files.\n\n" + noRoom});
            QVERIFY(log.filter(QRegularExpression("^finishBaseGameUnpack \\| entry \"nfsw.exe\": does not fit on the disk")).size() == 1);
        }
        QVERIFY(log.contains(unpackFailed));
        QVERIFY(!QFile::exists(folder.filePath("game/GameBaseFiles.zip")));
        QVERIFY(!QFile::exists(folder.filePath("game/nfsw.exe")));
    }
#endif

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
        connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(20000);

        data.downloadBaseGameArchive(archiveUrl(server), folder.filePath("missing/GameBaseFiles.zip"));
        QVERIFY(!timedOut);
        QVERIFY(desktop.shown.isEmpty());
        QVERIFY(server.requests().isEmpty());
        QCOMPARE(folder.logLines().filter("FileDownloader"), QStringList({downloadStarted}));
    }
};

QTEST_GUILESS_MAIN(TestBaseGame)
#include "test_basegame.moc"
