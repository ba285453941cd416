#include "foldersnapshot.h"
#include "refserverprocess.h"
#include "testfolder.h"
#include "updatesigning.h"
#include "x11windows.h"
#include "zipwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

const QString archiveRoute = QStringLiteral("/files/launcher/launcherUpdate.zip");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    if (executable)
        return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

QByteArray md5Of(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// A launcher folder with an old launcher (the start recorder) and a server that publishes updates.
struct UpdateScene {
    TestFolder root;
    const QString launcher = root.filePath("launcher");
    const QString serverData = root.filePath("server");
    const QByteArray oldLauncher = readFile(QStringLiteral(STARTRECORDER_BINARY));
    // Still the recorder, so it runs, but with other bytes: the record tells which one started.
    const QByteArray newLauncher = oldLauncher + "\n-- the new launcher build --\n";

    UpdateScene()
    {
        QDir().mkpath(serverData + "/files/launcher");
        writeFile(launcher + "/Tavrix", oldLauncher, true);
        writeFile(launcher + "/sub/b.txt", "old b");
        writeFile(launcher + "/keep.txt", "not in the archive");
    }

    QString archive() const { return serverData + "/files/launcher/launcherUpdate.zip"; }

    QVector<ZipEntry> goodUpdate() const
    {
        return {{"Tavrix", newLauncher, zipExecutable},
                {"sub/b.txt", "new b"},
                {"sub/deeper/a.txt", "new a"},
                {"platforms/libqxcb.so", QByteArray(300000, 'q')}};
    }

    bool publish(const QVector<ZipEntry> &entries, const QString &key = UpdateSigning::demoKeyPath()) const
    {
        return writeZip(archive(), entries) && UpdateSigning::sign(key, archive());
    }

    // The lines launcher-started.txt got: "<md5 of the started program> <its working directory>".
    QStringList launcherStarts() const
    {
        const QString text = QString::fromUtf8(readFile(launcher + "/launcher-started.txt"));
        return text.split('\n', Qt::SkipEmptyParts);
    }

    bool waitForLauncherStart() const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            if (!launcherStarts().isEmpty())
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    QString startedBy(const QByteArray &program) const { return md5Of(program) + ' ' + launcher; }

    // Everything the updater may have touched, without the start record.
    FolderSnapshot launcherFiles() const
    {
        FolderSnapshot files = snapshotOf(launcher);
        files.remove("launcher-started.txt");
        return files;
    }

    void startUpdater(QProcess &updater, const QString &url) const
    {
        updater.setWorkingDirectory(launcher);
        // The updater must behave as it does for a player, not as a test program.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QTESTLIB_RUNNING");
        updater.setProcessEnvironment(environment);
        updater.setStandardOutputFile(root.filePath("updater-output.txt"), QIODevice::Append);
        updater.setStandardErrorFile(root.filePath("updater-output.txt"), QIODevice::Append);
        updater.start(QStringLiteral(UPDATER_BINARY), {"--archive-url", url});
    }

    QByteArray updaterOutput() const { return readFile(root.filePath("updater-output.txt")); }
};

QString stagingOf(const QString &launcher)
{
    return launcher + "/launcherUpdate.staging";
}

bool waitForOutput(const UpdateScene &scene, const QByteArray &text, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!scene.updaterOutput().contains(text)) {
        if (timer.elapsed() > timeoutMs) {
            qWarning("updater output so far: %s", scene.updaterOutput().constData());
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

// A process that ended while the test waited in the event loop has already been reaped.
bool waitForEnd(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(15000);
}

// Kills the updater at once unless it has ended already (a pid of 0 would hit this whole group).
bool killUpdater(QProcess &updater)
{
    const qint64 pid = updater.processId();
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    return waitForEnd(updater);
}

// Closes the updater's window as a player would and waits for the updater to end.
bool closeUpdater(QProcess &updater)
{
    return X11Windows::waitForWindow(updater.processId(), 15000) && X11Windows::closeAll(updater.processId())
           && waitForEnd(updater);
}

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
        QVERIFY(waitForOutput(scene, diagnostic));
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
        QVERIFY(waitForOutput(scene, "download failed: \"the server stopped answering\"", 35000));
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

    // Killed at any moment, the update leaves each launcher file old or new, never half-written,
    // and the old launcher until every other file is new; the next run clears what was left.
    void killedUpdateLeavesEveryFileOldOrNew()
    {
        UpdateScene scene;
        QVector<ZipEntry> entries;
        QMap<QString, QByteArray> oldContent;
        for (int i = 0; i < 400; ++i) {
            const QString name = QStringLiteral("data/file%1.bin").arg(i, 3, 10, QLatin1Char('0'));
            entries.append(ZipEntry{name, QByteArray(2048, char('A' + i % 26)) + QByteArray::number(i)});
            if (i % 2 == 0)
                oldContent.insert(name, "old " + QByteArray::number(i));
        }
        entries.append(ZipEntry{"Tavrix", scene.newLauncher, zipExecutable});
        QVERIFY(scene.publish(entries));
        RefServerProcess server(scene.serverData);
        QMap<QString, QByteArray> newContent;
        for (const ZipEntry &entry : entries)
            newContent.insert(entry.name, entry.content);

        const auto prepare = [&] {
            QDir(scene.launcher).removeRecursively();
            QVERIFY(writeFile(scene.launcher + "/Tavrix", scene.oldLauncher, true));
            for (auto it = oldContent.cbegin(); it != oldContent.cend(); ++it)
                QVERIFY(writeFile(scene.launcher + '/' + it.key(), it.value()));
        };
        // Every file old or new; returns how many are new.
        const auto checkFiles = [&](int *updated) {
            *updated = 0;
            const FolderSnapshot files = scene.launcherFiles();
            for (auto it = files.cbegin(); it != files.cend(); ++it) {
                const QString &name = it.key();
                if (name == "launcherUpdate.zip" || name.startsWith("launcherUpdate.staging") || it.value() == "<folder>")
                    continue;
                QVERIFY2(newContent.contains(name), qPrintable("unexpected file " + name));
                const bool isNew = it.value() == newContent.value(name);
                const QByteArray old = name == "Tavrix" ? scene.oldLauncher : oldContent.value(name);
                QVERIFY2(isNew || (!old.isEmpty() && it.value() == old), qPrintable("half-written file " + name));
                *updated += isNew ? 1 : 0;
            }
            if (files.value("Tavrix") == scene.newLauncher)
                QCOMPARE(*updated, newContent.size());
        };
        const auto runNextUpdate = [&] {
            QProcess next;
            scene.startUpdater(next, server.url() + "/files/nothing-here.zip");
            QVERIFY(waitForOutput(scene, "HTTP status 404"));
            QVERIFY(closeUpdater(next));
            QVERIFY(scene.waitForLauncherStart());
            QFile::remove(scene.root.filePath("updater-output.txt"));
            QVERIFY(!QFileInfo::exists(scene.launcher + "/launcherUpdate.zip"));
            QVERIFY(!QFileInfo::exists(scene.launcher + "/launcherUpdate.staging"));
            QFile::remove(scene.launcher + "/launcher-started.txt");
        };

        // How long a whole update takes here, to spread the kills over it.
        prepare();
        QElapsedTimer timer;
        timer.start();
        {
            QProcess updater;
            scene.startUpdater(updater, server.url() + archiveRoute);
            QVERIFY(updater.waitForFinished(60000));
            QCOMPARE(updater.exitCode(), 0);
        }
        const qint64 duration = timer.elapsed();
        int updated = 0;
        checkFiles(&updated);
        QCOMPARE(updated, newContent.size());

        const int timedKills = 8;
        for (int k = 1; k <= timedKills; ++k) {
            prepare();
            QProcess updater;
            scene.startUpdater(updater, server.url() + archiveRoute);
            QTest::qWait(int(duration * k / (timedKills + 1)));
            QVERIFY(killUpdater(updater));
            checkFiles(&updated);
            if (QTest::currentTestFailed())
                return;
            runNextUpdate();
        }

        // Kills as soon as the staging folder starts to empty, that is, in the middle of the move.
        int stoppedPartWay = 0;
        const int moveKills = 3;
        for (int k = 0; k < moveKills; ++k) {
            prepare();
            QProcess updater;
            scene.startUpdater(updater, server.url() + archiveRoute);
            const QDir staged(stagingOf(scene.launcher) + "/data");
            QElapsedTimer watch;
            watch.start();
            // No event loop here, so the updater stays unreaped and its pid stays its own.
            for (int most = 0; watch.elapsed() < 30000;) {
                const int count = int(staged.entryList(QDir::Files).size());
                if (count < most)
                    break;
                most = qMax(most, count);
            }
            QVERIFY(killUpdater(updater));
            checkFiles(&updated);
            if (QTest::currentTestFailed())
                return;
            if (updated > 0 && updated < newContent.size())
                ++stoppedPartWay;
            runNextUpdate();
        }
        qInfo("an update of %d files takes %lld ms; %d of %d kills during the move stopped it part-way",
              int(newContent.size()), duration, stoppedPartWay, moveKills);
        QVERIFY(stoppedPartWay > 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
