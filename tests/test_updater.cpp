/*
 * Runs the updater as a real process against a local server and a launcher folder built for the
 * test, then judges it by what it leaves: the files, the exit code, the output and log, and which
 * launcher was started. Each scenario publishes an archive with a signed statement, starts the
 * server on that data, may add a rule that spoils one of the answers, and only then starts the
 * updater. Whether the archive or statement is altered before or after signing decides which of
 * the updater's checks is reached. A successful updater ends by itself, while a failed one keeps
 * its notice open, so the failure tests mostly wait for the message, close the updater and then
 * wait for the launcher.
 */
#include "buildsettings.h"
#include "memorybound.h"
#include "refserverprocess.h"
#include "updatescene.h"
#include "updatesigning.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QtTest>

namespace {

// The updater is a small Qt program: about 90 MB resident here, most of it the pages of Qt's and
// X's libraries, and now and then some 60 MB more of Mesa's LLVM, which Qt's GL probing touches.
// Whatever a server sends, and however big a good archive is, it stays below this; one copy of
// a 150 MB archive in memory would not.
constexpr qint64 residentBoundKb = residentMemoryBound(200 * 1024);

} // namespace

// The tests share no members: each one builds its own scene, server and updater process, so they
// can run alone or in another order. A slot whose name ends in _data supplies the rows for the
// slot of the same name without that ending.
class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase makes Qt Test skip the other tests of the class too, so without a
        // display none of them starts an updater that could not open its window.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
    }

    void signedUpdateReplacesTheLauncherAndStartsIt()
    {
        UpdateScene scene;
        QVERIFY(scene.publish(scene.goodUpdate()));
        RefServerProcess server(scene.serverData);

        QProcess updater;
        scene.startUpdater(updater, server.url() + updateRoute);
        // Nobody closes the updater here: after a good update it has to end by itself within 30 s
        // and with exit code 0.
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitCode(), 0);
        // The launcher is a process of its own, so the updater's end does not mean that its start
        // is already recorded. Reading the list without this wait would be a race.
        QVERIFY(scene.waitForLauncherStart());
        // Comparing with a list of one element also rules out a second start and a start of the
        // old launcher.
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.newLauncher)});

        const FolderSnapshot files = scene.launcherFiles();
        QCOMPARE(files.value("Tavrix"), scene.newLauncher);
        QCOMPARE(files.value("sub/b.txt"), QByteArray("new b"));
        QCOMPARE(files.value("sub/deeper/a.txt"), QByteArray("new a"));
        QCOMPARE(files.value("platforms/libqxcb.so"), QByteArray(300000, 'q'));
        // A file that the archive does not name has to survive, because the update replaces single
        // files and not the folder as a whole.
        QCOMPARE(files.value("keep.txt"), QByteArray("not in the archive"));
        // The downloaded archive and the staging folder lie inside the launcher folder while the
        // updater works, so both have to be gone after a success.
        QVERIFY(!files.contains("launcherUpdate.zip"));
        QVERIFY(!files.contains("launcherUpdate.staging"));

        QStringList paths;
        for (const QJsonValue &request : server.requests())
            paths.append(request.toObject().value("path").toString());
        // The whole list is compared, so the order counts as well: statement, signature, then
        // archive. A repeated or additional request would fail here.
        QCOMPARE(paths, (QStringList{statementRoute, statementRoute + ".sig", archiveRoute}));
        QCOMPARE(scene.outcomeResult(), QString("installed"));
        QVERIFY2(scene.updaterLog().contains("Updater: version " + UpdateSigning::newerVersion().toUtf8() + " installed"),
                 scene.updaterLog());
    }

    void failedUpdateKeepsTheOldLauncher_data()
    {
        // The fault is a key that the test function compares with its branches. A new row needs a
        // branch of exactly the same spelling, or the update stays good and the expected message
        // never comes. The diagnostic is a fragment that must appear both in the output and in the
        // log.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("diagnostic");
        QTest::addColumn<QString>("outcome");
        const QByteArray refused = "Updater: update refused: ";
        QTest::newRow("archive changed after signing")
            << "tamper" << QByteArray("the archive is not the one the statement describes") << "refused";
        // This archive is longer than its signed size, and the expected message is that of the
        // size limit, not that of the content check in the row above.
        QTest::newRow("archive of another size")
            << "longer archive" << QByteArray("larger than the limit") << "refused";
        QTest::newRow("signed with another key")
            << "other key" << refused + "the statement is not signed with this build's key" << "refused";
        QTest::newRow("statement changed after signing")
            << "edited statement" << refused + "the statement is not signed with this build's key" << "refused";
        QTest::newRow("rollback to an older build")
            << "rollback" << refused + "it is older than the running launcher" << "refused";
        QTest::newRow("the running version") << "same version" << refused + "it is the running version" << "refused";
        QTest::newRow("another platform's build") << "other platform" << refused + "it is for another platform"
                                                  << "refused";
        QTest::newRow("another channel's build") << "other release" << refused + "it is for another release channel"
                                                 << "refused";
        QTest::newRow("another product") << "other product" << refused + "it is not an update of this launcher"
                                         << "refused";
        QTest::newRow("statement of a huge archive")
            << "huge archive" << refused + "it is too large: the statement names an archive of" << "refused";
        // The limit in the message is 1 GiB, that is 1024 * 1024 * 1024 = 1073741824 bytes,
        // counted over the unpacked content and not over the size of the download.
        QTest::newRow("unpacks to more than 1 GiB")
            << "zip bomb" << QByteArray("it is too large: the archive unpacks to more than 1073741824 bytes") << "refused";
        QTest::newRow("no statement published")
            << "no statement" << QByteArray("statement download failed: \"HTTP status 404\"") << "";
        QTest::newRow("no signature published")
            << "no signature" << QByteArray("signature download failed: \"HTTP status 404\"") << "failed";
        QTest::newRow("signature cut short") << "cut signature" << QByteArray("signature download failed") << "failed";
        QTest::newRow("no archive published")
            << "no archive" << QByteArray("Updater: download failed: \"HTTP status 404\"") << "failed";
        QTest::newRow("connection cut mid-body") << "cut archive" << QByteArray("Updater: download failed") << "failed";
        QTest::newRow("error page") << "error page" << QByteArray("download failed: \"HTTP status 502\"") << "failed";
        QTest::newRow("redirect status") << "redirect" << QByteArray("download failed: \"HTTP status 302\"") << "failed";
        QTest::newRow("entry climbs out of the folder") << "traversal" << QByteArray("entry outside the folder") << "refused";
        QTest::newRow("symlink entry") << "symlink" << QByteArray("special entry") << "refused";
        QTest::newRow("signed, but not a zip") << "not a zip" << QByteArray("not a zip archive") << "refused";
        QTest::newRow("endless archive") << "endless" << QByteArray("larger than the limit") << "refused";
        QTest::newRow("gzip bomb") << "gzip bomb" << QByteArray("larger than the limit") << "refused";
        // An oversized signature counts as failed, while an oversized archive counts as refused:
        // the archive contradicts a statement that was already verified, and here nothing has been
        // verified yet.
        QTest::newRow("endless signature") << "endless signature" << QByteArray("larger than the limit of 64 bytes")
                                           << "failed";
        QTest::newRow("endless statement") << "endless statement" << QByteArray("larger than the limit of 4096 bytes")
                                           << "";
        QTest::newRow("file address") << "file address" << QByteArray("not an http or https address: file://") << "";
        QTest::newRow("linked folder in the launcher folder")
            << "linked folder" << QByteArray("a symbolic link stands where a folder must go") << "failed";
    }

    // Whatever is wrong with what the host serves, the player keeps the launcher as it was, is
    // told why, and the launcher learns the outcome; only a fault of the published update
    // itself is recorded as refused, so the same update is not offered again.
    void failedUpdateKeepsTheOldLauncher()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, diagnostic);
        QFETCH(QString, outcome);
        UpdateScene scene;
        // Every row starts from an update that would install. The branches below then spoil one
        // thing each, so the expected message can be put down to that one fault.
        QVector<ZipEntry> entries = scene.goodUpdate();
        // Joined to the launcher folder without a check, this name would land one level above it.
        // Both places where the file could turn up are looked at near the end.
        if (fault == "traversal")
            entries.append(ZipEntry{"../evil.txt", "outside"});
        // The link goes in second place, ahead of the entries that follow the first one. If it
        // were created, later entries below "sub" would be written through it into the scene's
        // root folder.
        if (fault == "symlink")
            entries.insert(1, ZipEntry{"sub", scene.root.path().toUtf8(), zipSymlink});
        QVERIFY(writeZip(scene.archive(), entries));
        UpdateSigning::Statement statement;
        // Only the field under test is changed, and the statement is signed with the right key
        // afterwards. The signature therefore holds, and the refusal has to come from the check of
        // that field.
        if (fault == "rollback")
            statement.version = "2.3.9";
        else if (fault == "same version")
            statement.version = BuildSettings::version;
        else if (fault == "other platform")
            statement.platform = QString(BuildSettings::updatePlatform).startsWith("linux") ? "windows-x86_64" : "linux-x86_64";
        else if (fault == "other release")
            statement.releaseType = QString(BuildSettings::releaseType) == "Beta" ? "Release" : "Beta";
        else if (fault == "other product")
            statement.product = "Tavrix Classic";
        // The archive is replaced before the statement is made from it, so size and content agree
        // with what is signed and the failure has to come from opening it as a zip.
        if (fault == "not a zip")
            QVERIFY(writeFile(scene.archive(), "<html>this is no archive</html>"));
        // One MiB above the limit: 1073741824 + 1048576 = 1074790400 bytes once unpacked.
        if (fault == "zip bomb")
            QVERIFY(writeZeroBomb(scene.archive(), "data/zeros.bin", (qint64(1) << 30) + (1 << 20)));
        // The second key has to exist before the statement is signed with it further down.
        if (fault == "other key")
            QCOMPARE(UpdateSigning::run({"keygen", scene.root.filePath("other.key")}), 0);
        QByteArray text = UpdateSigning::statementOf(scene.archive(), statement);
        // The text is edited before signing, so the signature is good and the updater has to stop
        // at the size of 300000000 bytes that the statement names. The real archive stays small.
        if (fault == "huge archive")
            text = QString::fromUtf8(text).replace(QRegularExpression("\nsize: [0-9]+\n"), "\nsize: 300000000\n").toUtf8();
        // From here on the statement and its signature are fixed. Changes to the archive or the
        // statement below this call are changes after signing.
        QVERIFY(UpdateSigning::publishStatement(fault == "other key" ? scene.root.filePath("other.key")
                                                                     : UpdateSigning::demoKeyPath(),
                                                scene.archive(), text));
        const QString outside = scene.root.filePath("outside");
        if (fault == "linked folder") {
            QVERIFY(writeFile(outside + "/b.txt", "outside b"));
            // QFile::link does not replace something that exists, so the real folder has to go
            // first. With the link in place, an updater that followed it would overwrite
            // "outside/b.txt" while writing "sub/b.txt".
            QVERIFY(QDir(scene.launcher + "/sub").removeRecursively());
            QVERIFY(QFile::link(outside, scene.launcher + "/sub"));
        }

        if (fault == "tamper") {
            QByteArray bytes = readFile(scene.archive());
            // Turns "new a" into "New a" inside the archive. The length stays the same, so the
            // size cannot give the change away, only the content can. This needs the text to stand
            // uncompressed in the archive.
            bytes[bytes.indexOf("new a")] = 'N';
            QVERIFY(writeFile(scene.archive(), bytes));
        } else if (fault == "longer archive") {
            // Four more bytes than the statement names are enough to go over the limit.
            QVERIFY(writeFile(scene.archive(), readFile(scene.archive()) + "more"));
        } else if (fault == "edited statement") {
            // Only the statement is rewritten and the signature file stays as it was, so the two
            // no longer belong together.
            QVERIFY(writeFile(scene.statement(), readFile(scene.statement()).replace(
                                                     UpdateSigning::newerVersion().toUtf8(), "9.9.9")));
        } else if (fault == "no statement") {
            QVERIFY(QFile::remove(scene.statement()));
        } else if (fault == "no signature") {
            QVERIFY(QFile::remove(scene.statement() + ".sig"));
        } else if (fault == "no archive") {
            QVERIFY(QFile::remove(scene.archive()));
        }
        RefServerProcess server(scene.serverData);
        const qint64 archiveSize = QFileInfo(scene.archive()).size();
        // Each rule names the one path it spoils. The fault therefore shows up at the intended
        // step of statement, signature and archive, and the steps before it go through.
        if (fault == "cut archive")
            server.rule({{"path", archiveRoute}, {"cutAfter", archiveSize / 2}});
        else if (fault == "cut signature")
            server.rule({{"path", statementRoute + ".sig"}, {"cutAfter", 10}});
        else if (fault == "error page")
            server.rule({{"path", archiveRoute}, {"html", true}});
        else if (fault == "redirect")
            server.rule({{"path", archiveRoute}, {"status", 302}});
        else if (fault == "endless")
            server.rule({{"path", archiveRoute}, {"endless", true}});
        else if (fault == "gzip bomb")
            server.rule({{"path", archiveRoute}, {"gzipBomb", 20000000000.0}});
        else if (fault == "endless signature")
            server.rule({{"path", statementRoute + ".sig"}, {"endless", true}});
        else if (fault == "endless statement")
            server.rule({{"path", statementRoute}, {"endless", true}});
        // Taken after the linked folder is set up and before the updater starts, so the comparison
        // at the end covers only what the updater itself changed.
        const FolderSnapshot before = scene.launcherFiles();

        QProcess updater;
        scene.startUpdater(updater, fault == "file address" ? QUrl::fromLocalFile(scene.serverData).toString() + updateRoute
                                                             : server.url() + updateRoute);
        // The message has to come first: the memory peak is read from the running process, and the
        // updater stays open only while it shows its notice.
        QVERIFY(scene.waitForOutput(diagnostic));
        const qint64 peakKb = residentPeakKb(updater);
        // The lower bound keeps a reading of zero or less from passing as a small peak.
        QVERIFY2(peakKb > 0 && peakKb < residentBoundKb, qPrintable(QString::number(peakKb)));
        // The reason stays on screen, with no launcher window over it, until the player closes it.
        QVERIFY(scene.launcherStarts().isEmpty());
        QVERIFY(closeUpdater(updater));
        // Closing the notice of a failed update gives 1, whereas closing during a download gives
        // 0, as the tests further down expect.
        QCOMPARE(updater.exitCode(), 1);
        QVERIFY(scene.waitForLauncherStart());

        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.oldLauncher)});
        QCOMPARE(scene.launcherFiles(), before);
        QVERIFY(!QFileInfo::exists(scene.root.filePath("evil.txt")));
        QVERIFY(!QFileInfo::exists(scene.launcher + "/evil.txt"));
        // Only the linked folder case creates this folder. There it must still hold just "b.txt"
        // with its old content; in the other cases the list and the content read are empty because
        // nothing may have created it.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 fault == "linked folder" ? QStringList{"b.txt"} : QStringList());
        QCOMPARE(readFile(outside + "/b.txt"), fault == "linked folder" ? QByteArray("outside b") : QByteArray());
        QCOMPARE(scene.outcomeResult(), outcome);
        QVERIFY2(scene.updaterLog().contains(diagnostic), scene.updaterLog());
    }

    // An archive made from a folder where the operator tried the new build holds that
    // operator's settings, log and banner: the update goes in, the player's own stay.
    void playerFilesInTheArchiveAreSkipped()
    {
        UpdateScene scene;
        const QMap<QString, QByteArray> playerFiles{{"settings.xml", "<SETTINGS><login>player</login></SETTINGS>"},
                                                    {"LOG.txt", "the player's log"},
                                                    {"LOG.old.txt", "the player's log of the run before"},
                                                    {"news.png", "the player's banner"},
                                                    {"user.key", "the player's key"}};
        // The player's files are in place before the updater runs, so an entry of the same name in
        // the archive would overwrite them if it were not skipped.
        for (auto it = playerFiles.cbegin(); it != playerFiles.cend(); ++it)
            QVERIFY(writeFile(scene.launcher + '/' + it.key(), it.value()));
        QVector<ZipEntry> entries = scene.goodUpdate();
        // The list goes beyond the five files written above: "Portable" and the updater's own
        // journal must not come out of an archive either.
        for (const char *name : {"settings.xml", "LOG.txt", "LOG.old.txt", "news.png", "user.key", "Portable", "launcherUpdate.journal"})
            entries.append(ZipEntry{name, QByteArray("the operator's ") + name});
        // Only the archive is written here, not a whole publication, because signing is the step
        // under test next.
        QVERIFY(writeZip(scene.archive(), entries));
        // The tool refuses to sign it, naming the files.
        QByteArray output;
        QCOMPARE(UpdateSigning::run({"sign", UpdateSigning::demoKeyPath(), scene.archive(), BuildSettings::updatePlatform,
                                     UpdateSigning::newerVersion(), BuildSettings::releaseType},
                                    &output),
                 1);
        QVERIFY2(output.contains("per-user files") && output.contains("settings.xml"), output);
        // The refusal has to leave no statement behind, otherwise a server could go on to offer
        // the archive.
        QVERIFY(!QFileInfo::exists(scene.statement()));
        // Signed anyway, the updater skips them.
        QVERIFY(UpdateSigning::publishStatement(UpdateSigning::demoKeyPath(), scene.archive(),
                                                UpdateSigning::statementOf(scene.archive())));
        RefServerProcess server(scene.serverData);

        QProcess updater;
        scene.startUpdater(updater, server.url() + updateRoute);
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitCode(), 0);
        QVERIFY(scene.waitForLauncherStart());
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.newLauncher)});
        const FolderSnapshot files = scene.launcherFiles();
        for (auto it = playerFiles.cbegin(); it != playerFiles.cend(); ++it)
            QCOMPARE(files.value(it.key()), it.value());
        QCOMPARE(files.value("portable"), QByteArray());
        QVERIFY(!files.contains("Portable"));
        QVERIFY(!files.contains("launcherUpdate.journal"));
        // Skipping concerns single entries: the rest of the same archive is installed, and the run
        // counts as a success with exit code 0.
        QCOMPARE(files.value("sub/b.txt"), QByteArray("new b"));
        QVERIFY2(scene.updaterOutput().contains("Updater: skipped settings.xml in the archive"), scene.updaterOutput());
        QVERIFY2(scene.updaterLog().contains("Updater: skipped LOG.txt in the archive"), scene.updaterLog());
    }

    // However the player ends the updater before the update is in, a launcher runs again.
    void closingDuringTheDownloadStartsTheOldLauncher()
    {
        UpdateScene scene;
        QVERIFY(scene.publish(scene.goodUpdate()));
        RefServerProcess server(scene.serverData);
        // Slows the archive down so that the download is still going on when the updater is
        // closed. Without this a small archive could be installed before the close.
        server.rule({{"path", archiveRoute}, {"dripMs", 200}});
        const FolderSnapshot before = scene.launcherFiles();

        QProcess updater;
        scene.startUpdater(updater, server.url() + updateRoute);
        // The appearance of this file is the sign that the updater has reached the archive
        // download. Closing earlier would test another stage.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(scene.launcher + "/launcherUpdate.zip"); }, 15000));
        QVERIFY(closeUpdater(updater));
        QCOMPARE(updater.exitCode(), 0);
        QVERIFY(scene.waitForLauncherStart());
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.oldLauncher)});
        // The partial archive has to be gone as well, since it would show up as an additional file
        // in this comparison.
        QCOMPARE(scene.launcherFiles(), before);
        QVERIFY(scene.updaterLog().contains("Updater: closed before the update was installed"));
    }

    // Before: a 150 MB archive took 391 MB resident, the archive twice over. Now it goes to
    // disk as it arrives and is checked there, piece by piece.
    void bigArchiveIsNeverHeldInMemory()
    {
        UpdateScene scene;
        QVector<ZipEntry> entries = scene.goodUpdate();
        // 150 << 20 is 157286400 bytes. They may stay uninitialized because the installed file is
        // only compared by size.
        QByteArray big(150 << 20, Qt::Uninitialized);
        // Writes one byte in each block of 4096: block 1 gets 1, block 2 gets 2, and the value
        // wraps round after 256 blocks.
        for (int i = 0; i < big.size(); i += 4096)
            big[i] = char(i / 4096);
        entries.append(ZipEntry{"data/big.bin", big});
        QVERIFY(writeZip(scene.archive(), entries));
        big.clear();
        QVERIFY(UpdateSigning::sign(UpdateSigning::demoKeyPath(), scene.archive()));
        RefServerProcess server(scene.serverData);

        QProcess updater;
        scene.startUpdater(updater, server.url() + updateRoute);
        // Samples the peak while the updater runs, because it cannot be read once the process has
        // ended. It takes the place of waitForFinished and allows 60 s for the large archive.
        const qint64 peakKb = peakUntilEnd(updater, 60000);
        QCOMPARE(updater.exitCode(), 0);
        QVERIFY(scene.waitForLauncherStart());
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.newLauncher)});
        QCOMPARE(QFileInfo(scene.launcher + "/data/big.bin").size(), qint64(150 << 20));
        qInfo("a %lld MB archive installed with a resident peak of %lld MB",
              QFileInfo(scene.archive()).size() >> 20, peakKb >> 10);
        // With about 90 MB needed anyway, one full copy of the archive would bring the updater to
        // roughly 240 MB, above the 200 MB the bound starts from.
        QVERIFY2(peakKb < residentBoundKb, qPrintable(QString::number(peakKb)));
    }

    void failureNoticeEndsByItself()
    {
        UpdateScene scene;
        // Nothing was published in this scene, so the update fails at once and the notice appears
        // without a rule.
        RefServerProcess server(scene.serverData);
        QElapsedTimer timer;
        timer.start();
        QProcess updater;
        scene.startUpdater(updater, server.url() + updateRoute);
        QVERIFY(scene.waitForLauncherStart());
        // The launcher may start only after the notice has stood for a while. The clock starts
        // before the updater does, so its start-up time is counted in, and 7 s is only a lower
        // limit.
        QVERIFY2(timer.elapsed() >= 7000, qPrintable(QString::number(timer.elapsed())));
        // No closeUpdater here: the process has to end without anyone touching its window, and
        // still with the exit code of a failure.
        QVERIFY(waitForEnd(updater));
        QCOMPARE(updater.exitCode(), 1);
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.oldLauncher)});
    }

    // Qt keeps some hundred bytes of bookkeeping for each piece of a body it holds: with 1 MiB
    // held, a server that sends an endless body in pieces of two bytes grew the updater to
    // 250 MB in 20 s.
    void bodyInTinyPiecesNeverPilesUp()
    {
        UpdateScene scene;
        // Two bytes of content make the statement say "size: 2", which is the line replaced below
        // before signing.
        QVERIFY(writeFile(scene.archive(), "PK"));
        // A statement of a big archive, so the size it names does not end the transfer.
        QVERIFY(UpdateSigning::publishStatement(UpdateSigning::demoKeyPath(), scene.archive(),
                                                UpdateSigning::statementOf(scene.archive()).replace("size: 2\n", "size: 200000000\n")));
        RefServerProcess server(scene.serverData);
        server.rule({{"path", archiveRoute}, {"endless", true}});

        QProcess updater;
        scene.startUpdater(updater, server.url() + updateRoute);
        QVERIFY(updater.waitForStarted());
        QElapsedTimer timer;
        timer.start();
        qint64 peakKb = 0;
        while (timer.elapsed() < 20000 && updater.state() == QProcess::Running) {
            // The peak is kept over all samples, one about every 100 ms. The qWait below also runs
            // the event loop, through which QProcess learns that the updater has ended.
            peakKb = qMax(peakKb, residentPeakKb(updater));
            QTest::qWait(100);
        }
        // An updater that gave up early would also show a low peak, so it has to be still
        // downloading after the 20 s.
        QCOMPARE(updater.state(), QProcess::Running);
        // Shows that data really went to disk during the measurement. A stalled transfer would
        // make the memory figure meaningless.
        QVERIFY2(QFileInfo(scene.launcher + "/launcherUpdate.zip").size() > 100000, "the download did not go on");
        qInfo("after 20 s of two-byte pieces: %lld KB on disk, a resident peak of %lld MB",
              QFileInfo(scene.launcher + "/launcherUpdate.zip").size() >> 10, peakKb >> 10);
        QVERIFY2(peakKb < residentBoundKb, qPrintable(QString::number(peakKb)));

        // Closed during the download, it leaves nothing behind.
        QVERIFY(closeUpdater(updater));
        QCOMPARE(updater.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(scene.launcher + "/launcherUpdate.zip"));
    }

    // Two updaters at once would undo or mix each other's moves: the second leaves the folder
    // to the first and starts no launcher; the first, closed, gives the old one back.
    void secondUpdaterLeavesTheFolderToTheFirst()
    {
        UpdateScene scene;
        QVERIFY(scene.publish(scene.goodUpdate()));
        RefServerProcess server(scene.serverData);
        // The archive request gets no answer, which keeps the first updater at work in the folder
        // while the second one starts.
        server.rule({{"path", archiveRoute}, {"silent", true}});
        const FolderSnapshot before = scene.launcherFiles();
        QProcess first;
        scene.startUpdater(first, server.url() + updateRoute);
        // The second updater may start only once the first has visibly begun. Otherwise it could
        // be the one that gets the folder.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(scene.launcher + "/launcherUpdate.zip"); }, 15000));

        QProcess second;
        scene.startUpdater(second, server.url() + updateRoute);
        QVERIFY(scene.waitForOutput("another updater is changing the launcher folder"));
        QVERIFY(closeUpdater(second));
        QCOMPARE(second.exitCode(), 1);
        // The second one must not clean up on its way out: this file belongs to the first, which
        // is still using it.
        QVERIFY(QFileInfo::exists(scene.launcher + "/launcherUpdate.zip"));
        // An absent start cannot be waited for, so a launcher started by mistake gets half a
        // second to show itself.
        QTest::qWait(500);
        QVERIFY(scene.launcherStarts().isEmpty());

        QVERIFY(closeUpdater(first));
        QCOMPARE(scene.launcherFiles(), before);
        QVERIFY(scene.waitForLauncherStart());
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.oldLauncher)});
    }

    void stalledServerIsGivenUp_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        // 40 s is longer than the 35 s the test waits for the message, so the updater has to give
        // up before the answer would arrive.
        QTest::newRow("answers after 40 s") << QJsonObject{{"delayMs", 40000}};
        QTest::newRow("never answers") << QJsonObject{{"silent", true}};
        // Here bytes do keep arriving, so a limit that starts anew with each byte received would
        // not end this transfer.
        QTest::newRow("a byte every 2 s") << QJsonObject{{"dripMs", 2000}};
    }

    void stalledServerIsGivenUp()
    {
        QFETCH(QJsonObject, rule);
        UpdateScene scene;
        QVERIFY(scene.publish(scene.goodUpdate()));
        RefServerProcess server(scene.serverData);
        // The rows only say how the server stalls. The path is added here, so the statement and
        // signature are served normally and the stall hits the archive.
        rule.insert("path", archiveRoute);
        server.rule(rule);
        const FolderSnapshot before = scene.launcherFiles();

        QProcess updater;
        scene.startUpdater(updater, server.url() + updateRoute);
        QVERIFY(scene.waitForOutput("download failed: \"the server stopped answering\"", 35000));
        QVERIFY(closeUpdater(updater));
        QVERIFY(scene.waitForLauncherStart());
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.oldLauncher)});
        QCOMPARE(scene.launcherFiles(), before);
    }

    void missingLauncherIsReported()
    {
        UpdateScene scene;
        // The launcher is taken out of the folder here and out of the archive below, so after the
        // update there is neither an old nor a new one to start.
        QVERIFY(QFile::remove(scene.launcher + "/Tavrix"));
        QVector<ZipEntry> entries = scene.goodUpdate();
        // Relies on goodUpdate putting the launcher first in its list. With another order a
        // different file would go missing and the launcher would start after all.
        entries.removeFirst();
        QVERIFY(scene.publish(entries));
        RefServerProcess server(scene.serverData);

        QProcess updater;
        scene.startUpdater(updater, server.url() + updateRoute);
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitCode(), 1);
        QVERIFY2(scene.updaterOutput().contains("cannot start \"Tavrix\""), scene.updaterOutput());
        // The update itself went in. The exit code 1 comes from the launcher that could not be
        // started, and the installed files are not taken back.
        QCOMPARE(scene.launcherFiles().value("sub/b.txt"), QByteArray("new b"));
    }
};

// The test process needs no GUI application object, since only the updater it starts opens a
// window.
QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
