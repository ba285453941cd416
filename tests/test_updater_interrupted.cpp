/*
 * Kills the updater at many points of an update and checks the launcher folder twice: right after
 * the kill, and again after a further run of the updater. One whole update is timed first, then
 * kills are spread evenly over that time, and a last series aims at the moment when staged files
 * are moved into place. The folder is rebuilt before each round, while the published archive and
 * the server serve all of them.
 */
#include "refserverprocess.h"
#include "updatescene.h"
#include "updatesigning.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QtTest>

class TestUpdaterInterrupted : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test suite runs under xvfb-run)");
    }

    // Killed at any moment, the update leaves each launcher file old or new, never half-written,
    // and the old launcher until every other file is new; the next run of the updater leaves
    // all files old or all new, and nothing else.
    void killedUpdateLeavesEveryFileOldOrNew()
    {
        UpdateScene scene;
        QVector<ZipEntry> entries;
        QMap<QString, QByteArray> oldContent;
        // 400 files give the move enough length to be hit by a kill. Each content is unique: file
        // 27 is 2048 times 'B' followed by "27". Only the even ones exist beforehand, so the
        // update both replaces files and adds new ones.
        for (int i = 0; i < 400; ++i) {
            const QString name = QStringLiteral("data/file%1.bin").arg(i, 3, 10, QLatin1Char('0'));
            entries.append(ZipEntry{name, QByteArray(2048, char('A' + i % 26)) + QByteArray::number(i)});
            if (i % 2 == 0)
                oldContent.insert(name, "old " + QByteArray::number(i));
        }
        // With the launcher the update has 401 files.
        entries.append(ZipEntry{"Tavrix", scene.newLauncher, zipExecutable});
        QVERIFY(scene.publish(entries));
        RefServerProcess server(scene.serverData);
        QMap<QString, QByteArray> newContent;
        for (const ZipEntry &entry : entries)
            newContent.insert(entry.name, entry.content);

        const auto prepare = [&] {
            // Clears whatever the last round left, including the updater's working files. A failed
            // QVERIFY in here leaves only the lambda, not the test.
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
                // The updater's own files may be lying about right after a kill, so they are
                // passed over here. The check after the next run does count them.
                if (name.startsWith("launcherUpdate.") || it.value() == "<folder>")
                    continue;
                QVERIFY2(newContent.contains(name), qPrintable("unexpected file " + name));
                const bool isNew = it.value() == newContent.value(name);
                const QByteArray old = name == "Tavrix" ? scene.oldLauncher : oldContent.value(name);
                // An odd-numbered file has no old content, so if it exists at all it has to be
                // new.
                QVERIFY2(isNew || (!old.isEmpty() && it.value() == old), qPrintable("half-written file " + name));
                *updated += isNew ? 1 : 0;
            }
            // The launcher has to be replaced last: once it is new, the count has to reach all
            // 401.
            if (files.value("Tavrix") == scene.newLauncher)
                QCOMPARE(*updated, newContent.size());
        };
        // "old", "new" or "a mix", of everything in the launcher folder.
        const auto wholeFolder = [&] {
            QMap<QString, QByteArray> files;
            const FolderSnapshot snapshot = scene.launcherFiles();
            for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
                // Only folders are left out. A leftover journal or archive makes both comparisons
                // fail and gives "a mix".
                if (it.value() != "<folder>")
                    files.insert(it.key(), it.value());
            }
            QMap<QString, QByteArray> old = oldContent;
            old.insert("Tavrix", scene.oldLauncher);
            return files == old ? QByteArray("old") : files == newContent ? QByteArray("new") : QByteArray("a mix");
        };
        // Returns what the next run left: "old", "new" or "a mix".
        const auto runNextUpdate = [&] {
            QProcess next;
            // Nothing is published at this address, so this run installs nothing and the only
            // changes come from its dealing with the interrupted update.
            scene.startUpdater(next, server.url() + "/files/nothing-here.zip");
            if (!scene.waitForOutput("HTTP status 404") || !closeUpdater(next) || !scene.waitForLauncherStart())
                return QByteArray("no next run");
            // Both files have to go: old output would satisfy the next wait for a message at once,
            // and the record of the start would count as a foreign file in wholeFolder.
            QFile::remove(scene.root.filePath("updater-output.txt"));
            QFile::remove(scene.launcher + "/launcher-started.txt");
            return wholeFolder();
        };

        // How long a whole update takes here, to spread the kills over it.
        prepare();
        QElapsedTimer timer;
        timer.start();
        {
            QProcess updater;
            scene.startUpdater(updater, server.url() + updateRoute);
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
            scene.startUpdater(updater, server.url() + updateRoute);
            // Divides the time into nine parts and kills at the end of the first eight: with 900
            // ms, at 100, 200 and so on up to 800 ms.
            QTest::qWait(int(duration * k / (timedKills + 1)));
            QVERIFY(killUpdater(updater));
            checkFiles(&updated);
            // A failed check inside the lambda only returns from the lambda, so the test has to
            // look for it and stop by itself.
            if (QTest::currentTestFailed())
                return;
            const QByteArray next = runNextUpdate();
            // The count from before the next run decides: with all 401 files new the update stays,
            // and with 150 new ones everything has to go back to old.
            QVERIFY2(next == (updated == newContent.size() ? "new" : "old"),
                     qPrintable(QString("killed with %1 files new, then %2").arg(updated).arg(next.constData())));
        }

        // Kills as soon as the staging folder starts to empty, that is, in the middle of the move.
        int stoppedPartWay = 0;
        const int moveKills = 3;
        for (int k = 0; k < moveKills; ++k) {
            prepare();
            QProcess updater;
            scene.startUpdater(updater, server.url() + updateRoute);
            const QDir staged(scene.staging() + "/data");
            QElapsedTimer watch;
            watch.start();
            // No event loop here, so the updater stays unreaped and its pid stays its own.
            for (int most = 0; watch.elapsed() < 30000;) {
                const int count = int(staged.entryList(QDir::Files).size());
                // The count rises while files are unpacked and falls once they are moved out:
                // after 398, 400, 400 a reading of 397 ends the loop.
                if (count < most)
                    break;
                most = qMax(most, count);
            }
            QVERIFY(killUpdater(updater));
            checkFiles(&updated);
            if (QTest::currentTestFailed())
                return;
            // Counts the kills that came between the first and the last file moved.
            if (updated > 0 && updated < newContent.size())
                ++stoppedPartWay;
            const QByteArray next = runNextUpdate();
            QVERIFY2(next == (updated == newContent.size() ? "new" : "old"),
                     qPrintable(QString("killed with %1 files new, then %2").arg(updated).arg(next.constData())));
        }
        qInfo("an update of %d files takes %lld ms; %d of %d kills during the move stopped it part-way",
              int(newContent.size()), duration, stoppedPartWay, moveKills);
        // Where a kill lands depends on timing, so one hit in three is enough. Without any, going
        // back from a half-done move would not have been tested.
        QVERIFY(stoppedPartWay > 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdaterInterrupted)
#include "test_updater_interrupted.moc"
