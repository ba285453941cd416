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

class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
    }

    void signedUpdateReplacesTheLauncherAndStartsIt()
    {
        UpdateScene scene;
        QVERIFY(scene.publish(scene.goodUpdate()));
        RefServerProcess server(scene.serverData);

        QProcess updater;
        scene.startUpdater(updater, server.url() + archiveRoute);
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitCode(), 0);
        QVERIFY(scene.waitForLauncherStart());
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.newLauncher)});

        const FolderSnapshot files = scene.launcherFiles();
        QCOMPARE(files.value("Tavrix"), scene.newLauncher);
        QCOMPARE(files.value("sub/b.txt"), QByteArray("new b"));
        QCOMPARE(files.value("sub/deeper/a.txt"), QByteArray("new a"));
        QCOMPARE(files.value("platforms/libqxcb.so"), QByteArray(300000, 'q'));
        QCOMPARE(files.value("keep.txt"), QByteArray("not in the archive"));
        QVERIFY(!files.contains("launcherUpdate.zip"));
        QVERIFY(!files.contains("launcherUpdate.staging"));

        QStringList paths;
        for (const QJsonValue &request : server.requests())
            paths.append(request.toObject().value("path").toString());
        QCOMPARE(paths, (QStringList{archiveRoute, archiveRoute + ".sig"}));
    }

    void failedUpdateKeepsTheOldLauncher_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("diagnostic");
        QTest::newRow("archive changed after signing") << "tamper" << QByteArray("signature does not match");
        QTest::newRow("signed with another key") << "other key" << QByteArray("signature does not match");
        QTest::newRow("no signature published") << "no signature" << QByteArray("signature download failed: \"HTTP status 404\"");
        QTest::newRow("signature cut short") << "cut signature" << QByteArray("signature download failed");
        QTest::newRow("no archive published") << "no archive" << QByteArray("download failed: \"HTTP status 404\"");
        QTest::newRow("connection cut mid-body") << "cut archive" << QByteArray("download failed");
        QTest::newRow("error page") << "error page" << QByteArray("download failed: \"HTTP status 502\"");
        QTest::newRow("redirect status") << "redirect" << QByteArray("download failed: \"HTTP status 302\"");
        QTest::newRow("entry climbs out of the folder") << "traversal" << QByteArray("entry outside the folder");
        QTest::newRow("symlink entry") << "symlink" << QByteArray("special entry");
        QTest::newRow("signed, but not a zip") << "not a zip" << QByteArray("not a zip archive");
        QTest::newRow("endless archive") << "endless" << QByteArray("larger than the limit of 268435456 bytes");
        QTest::newRow("archive above the limit")
            << "huge archive" << QByteArray("download failed: \"the reply is larger than the limit");
        QTest::newRow("gzip bomb") << "gzip bomb" << QByteArray("signature does not match");
        QTest::newRow("endless signature") << "endless signature" << QByteArray("larger than the limit of 4096 bytes");
        QTest::newRow("file address") << "file address" << QByteArray("not an http or https address: file://");
        QTest::newRow("linked folder in the launcher folder")
            << "linked folder" << QByteArray("a symbolic link stands where a folder must go");
    }

    void failedUpdateKeepsTheOldLauncher()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, diagnostic);
        UpdateScene scene;
        QVector<ZipEntry> entries = scene.goodUpdate();
        if (fault == "traversal")
            entries.append(ZipEntry{"../evil.txt", "outside"});
        if (fault == "symlink")
            entries.insert(1, ZipEntry{"sub", scene.root.path().toUtf8(), zipSymlink});
        QVERIFY(scene.publish(entries));
        const QString outside = scene.root.filePath("outside");
        if (fault == "linked folder") {
            QVERIFY(writeFile(outside + "/b.txt", "outside b"));
            QVERIFY(QDir(scene.launcher + "/sub").removeRecursively());
            QVERIFY(QFile::link(outside, scene.launcher + "/sub"));
        }

        if (fault == "tamper") {
            QByteArray bytes = readFile(scene.archive());
            bytes[bytes.indexOf("new a")] = 'N';
            QVERIFY(writeFile(scene.archive(), bytes));
        } else if (fault == "other key") {
            QCOMPARE(UpdateSigning::run({"keygen", scene.root.filePath("other.key")}), 0);
            QVERIFY(UpdateSigning::sign(scene.root.filePath("other.key"), scene.archive()));
        } else if (fault == "no signature") {
            QVERIFY(QFile::remove(scene.archive() + ".sig"));
        } else if (fault == "no archive") {
            QVERIFY(QFile::remove(scene.archive()));
        } else if (fault == "not a zip") {
            QVERIFY(writeFile(scene.archive(), "<html>this is no archive</html>"));
            QVERIFY(UpdateSigning::sign(UpdateSigning::demoKeyPath(), scene.archive()));
        }
        RefServerProcess server(scene.serverData);
        const qint64 archiveSize = QFileInfo(scene.archive()).size();
        if (fault == "cut archive")
            server.rule({{"path", archiveRoute}, {"cutAfter", archiveSize / 2}});
        else if (fault == "cut signature")
            server.rule({{"path", archiveRoute + ".sig"}, {"cutAfter", 10}});
        else if (fault == "error page")
            server.rule({{"path", archiveRoute}, {"html", true}});
        else if (fault == "redirect")
            server.rule({{"path", archiveRoute}, {"status", 302}});
        else if (fault == "endless")
            server.rule({{"path", archiveRoute}, {"endless", true}});
        else if (fault == "gzip bomb")
            server.rule({{"path", archiveRoute}, {"gzipBomb", 20000000000.0}});
        else if (fault == "endless signature")
            server.rule({{"path", archiveRoute + ".sig"}, {"endless", true}});
        if (fault == "huge archive") {
            QFile archive(scene.archive());
            QVERIFY(archive.open(QIODevice::ReadWrite));
            QVERIFY(archive.resize((qint64(256) << 20) + 1));
        }
        const FolderSnapshot before = scene.launcherFiles();

        QProcess updater;
        scene.startUpdater(updater, fault == "file address" ? QUrl::fromLocalFile(scene.archive()).toString()
                                                             : server.url() + archiveRoute);
        QVERIFY(scene.waitForOutput(diagnostic));
        const qint64 peakKb = residentPeakKb(updater);
        QVERIFY2(peakKb > 0 && peakKb < residentBoundKb, qPrintable(QString::number(peakKb)));
        // The reason stays on screen, with no launcher window over it, until the player closes it.
        QVERIFY(scene.launcherStarts().isEmpty());
        QVERIFY(closeUpdater(updater));
        QCOMPARE(updater.exitCode(), 1);
        QVERIFY(scene.waitForLauncherStart());

        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.oldLauncher)});
        QCOMPARE(scene.launcherFiles(), before);
        QVERIFY(!QFileInfo::exists(scene.root.filePath("evil.txt")));
        QVERIFY(!QFileInfo::exists(scene.launcher + "/evil.txt"));
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 fault == "linked folder" ? QStringList{"b.txt"} : QStringList());
        QCOMPARE(readFile(outside + "/b.txt"), fault == "linked folder" ? QByteArray("outside b") : QByteArray());
    }

    // Before: a 150 MB archive took 391 MB resident, the archive twice over. Now it goes to
    // disk as it arrives and is checked there, piece by piece.
    void bigArchiveIsNeverHeldInMemory()
    {
        UpdateScene scene;
        QVector<ZipEntry> entries = scene.goodUpdate();
        QByteArray big(150 << 20, Qt::Uninitialized);
        for (int i = 0; i < big.size(); i += 4096)
            big[i] = char(i / 4096);
        entries.append(ZipEntry{"data/big.bin", big});
        QVERIFY(scene.publish(entries));
        big.clear();
        RefServerProcess server(scene.serverData);

        QProcess updater;
        scene.startUpdater(updater, server.url() + archiveRoute);
        const qint64 peakKb = peakUntilEnd(updater, 60000);
        QCOMPARE(updater.exitCode(), 0);
        QVERIFY(scene.waitForLauncherStart());
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.newLauncher)});
        QCOMPARE(QFileInfo(scene.launcher + "/data/big.bin").size(), qint64(150 << 20));
        qInfo("a %lld MB archive installed with a resident peak of %lld MB",
              QFileInfo(scene.archive()).size() >> 20, peakKb >> 10);
        QVERIFY2(peakKb < residentBoundKb, qPrintable(QString::number(peakKb)));
    }

    void failureNoticeEndsByItself()
    {
        UpdateScene scene;
        RefServerProcess server(scene.serverData);
        QElapsedTimer timer;
        timer.start();
        QProcess updater;
        scene.startUpdater(updater, server.url() + archiveRoute);
        QVERIFY(scene.waitForLauncherStart());
        QVERIFY2(timer.elapsed() >= 7000, qPrintable(QString::number(timer.elapsed())));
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
        QVERIFY(writeFile(scene.archive(), "PK"));
        RefServerProcess server(scene.serverData);
        server.rule({{"path", archiveRoute}, {"endless", true}});

        QProcess updater;
        scene.startUpdater(updater, server.url() + archiveRoute);
        QVERIFY(updater.waitForStarted());
        QElapsedTimer timer;
        timer.start();
        qint64 peakKb = 0;
        while (timer.elapsed() < 20000 && updater.state() == QProcess::Running) {
            peakKb = qMax(peakKb, residentPeakKb(updater));
            QTest::qWait(100);
        }
        QCOMPARE(updater.state(), QProcess::Running);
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
    // to the first and starts no launcher.
    void secondUpdaterLeavesTheFolderToTheFirst()
    {
        UpdateScene scene;
        QVERIFY(scene.publish(scene.goodUpdate()));
        RefServerProcess server(scene.serverData);
        server.rule({{"path", archiveRoute}, {"silent", true}});
        const FolderSnapshot before = scene.launcherFiles();
        QProcess first;
        scene.startUpdater(first, server.url() + archiveRoute);
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(scene.launcher + "/launcherUpdate.zip"); }, 15000));

        QProcess second;
        scene.startUpdater(second, server.url() + archiveRoute);
        QVERIFY(scene.waitForOutput("another updater is changing the launcher folder"));
        QVERIFY(closeUpdater(second));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(QFileInfo::exists(scene.launcher + "/launcherUpdate.zip"));

        QVERIFY(closeUpdater(first));
        QCOMPARE(scene.launcherFiles(), before);
        QTest::qWait(500);
        QVERIFY(scene.launcherStarts().isEmpty());
    }

    void stalledServerIsGivenUp_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::newRow("answers after 40 s") << QJsonObject{{"delayMs", 40000}};
        QTest::newRow("never answers") << QJsonObject{{"silent", true}};
        QTest::newRow("a byte every 2 s") << QJsonObject{{"dripMs", 2000}};
    }

    void stalledServerIsGivenUp()
    {
        QFETCH(QJsonObject, rule);
        UpdateScene scene;
        QVERIFY(scene.publish(scene.goodUpdate()));
        RefServerProcess server(scene.serverData);
        rule.insert("path", archiveRoute);
        server.rule(rule);
        const FolderSnapshot before = scene.launcherFiles();

        QProcess updater;
        scene.startUpdater(updater, server.url() + archiveRoute);
        QVERIFY(scene.waitForOutput("download failed: \"the server stopped answering\"", 35000));
        QVERIFY(closeUpdater(updater));
        QVERIFY(scene.waitForLauncherStart());
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.oldLauncher)});
        QCOMPARE(scene.launcherFiles(), before);
    }

    void missingLauncherIsReported()
    {
        UpdateScene scene;
        QVERIFY(QFile::remove(scene.launcher + "/Tavrix"));
        QVector<ZipEntry> entries = scene.goodUpdate();
        entries.removeFirst();
        QVERIFY(scene.publish(entries));
        RefServerProcess server(scene.serverData);

        QProcess updater;
        scene.startUpdater(updater, server.url() + archiveRoute);
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitCode(), 1);
        QVERIFY2(scene.updaterOutput().contains("cannot start \"Tavrix\""), scene.updaterOutput());
        QCOMPARE(scene.launcherFiles().value("sub/b.txt"), QByteArray("new b"));
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
