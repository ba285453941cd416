#include "refserverprocess.h"
#include "updatescene.h"
#include "updatesigning.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QtTest>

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
        const FolderSnapshot before = scene.launcherFiles();

        QProcess updater;
        scene.startUpdater(updater, server.url() + archiveRoute);
        QVERIFY(scene.waitForOutput(diagnostic));
        // The reason stays on screen, with no launcher window over it, until the player closes it.
        QVERIFY(scene.launcherStarts().isEmpty());
        QVERIFY(closeUpdater(updater));
        QCOMPARE(updater.exitCode(), 1);
        QVERIFY(scene.waitForLauncherStart());

        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.oldLauncher)});
        QCOMPARE(scene.launcherFiles(), before);
        QVERIFY(!QFileInfo::exists(scene.root.filePath("evil.txt")));
        QVERIFY(!QFileInfo::exists(scene.launcher + "/evil.txt"));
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

    void stalledServerIsGivenUp()
    {
        UpdateScene scene;
        QVERIFY(scene.publish(scene.goodUpdate()));
        RefServerProcess server(scene.serverData);
        server.rule({{"path", archiveRoute}, {"delayMs", 40000}});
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
