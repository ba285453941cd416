#include "buildsettings.h"
#include "folderhttpserver.h"
#include "testfolder.h"
#include "updatefolder.h"
#include "updatesigning.h"
#include "zipwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <windows.h>

namespace {

const QString updateRoute = QStringLiteral("/launcher/");
const QString archiveRoute = updateRoute + BuildSettings::updatePlatform + "/launcherUpdate.zip";
const QByteArray newBuild = "\n-- the new build --\n";

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool copyFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to);
}

// A process this test did not start, by its id; true once it has ended.
bool waitForProcessEnd(qint64 pid, int timeoutMs)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return true;
    const bool ended = WaitForSingleObject(process, DWORD(timeoutMs)) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

const wchar_t uninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavrix";

// The per-user uninstall entry as the installer writes it: only its values the updater reads or sets.
bool writeUninstallEntry(const QString &installLocation, const QString &version)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, uninstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    bool written = true;
    for (const auto &value : {std::make_pair(L"InstallLocation", QDir::toNativeSeparators(installLocation)),
                              std::make_pair(L"DisplayVersion", version)}) {
        const std::wstring text = value.second.toStdWString();
        written = written && RegSetValueExW(key, value.first, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                            DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return written;
}

QString displayVersion()
{
    wchar_t value[64] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, uninstallKey, L"DisplayVersion", RRF_RT_REG_SZ, nullptr, value, &size)
        != ERROR_SUCCESS)
        return QString();
    return QString::fromWCharArray(value);
}

void killProcess(qint64 pid)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A launcher folder as a player has it on Windows: the updater, a stand-in launcher (the start
// recorder as Tavrix.exe), their DLLs and plugins side by side; and a signed update holding
// new builds of the updater, the launcher and a DLL that both use.
struct WindowsUpdateScene {
    TestFolder root;
    const QString build = QFileInfo(QStringLiteral(UPDATER_BINARY)).path();
    const QString launcher = root.filePath("launcher");
    const QString server = root.filePath("server");
    const QString output = root.filePath("updater-output.txt");
    QMap<QString, QByteArray> oldFiles;
    QMap<QString, QByteArray> newFiles;

    WindowsUpdateScene()
    {
        QDirIterator runtime(build, {"*.dll"}, QDir::Files, QDirIterator::Subdirectories);
        while (runtime.hasNext()) {
            const QString dll = runtime.next();
            copyFile(dll, launcher + '/' + QDir(build).relativeFilePath(dll));
        }
        copyFile(QStringLiteral(UPDATER_BINARY), launcher + "/Updater.exe");
        copyFile(QStringLiteral(STARTRECORDER_BINARY), launcher + "/Tavrix.exe");
        writeFile(launcher + "/sub/b.txt", "old b");
        for (const char *name : {"Updater.exe", "Tavrix.exe", "Qt5Core.dll", "sub/b.txt"})
            oldFiles.insert(name, readFile(launcher + '/' + name));
        // Bytes after a program's last section do not change what it runs.
        for (const char *name : {"Updater.exe", "Tavrix.exe", "Qt5Core.dll"})
            newFiles.insert(name, oldFiles.value(name) + newBuild);
        newFiles.insert("sub/b.txt", "new b");
        newFiles.insert("sub/deeper/a.txt", "new a");
    }

    QVector<ZipEntry> entries() const
    {
        QVector<ZipEntry> entries;
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it)
            entries.append(ZipEntry{it.key(), it.value(), 0});
        return entries;
    }

    QString archive() const { return server + archiveRoute; }

    bool publish() const
    {
        const QVector<ZipEntry> entries = this->entries();
        const QString archive = server + archiveRoute;
        QDir().mkpath(QFileInfo(archive).path());
        return writeZip(archive, entries) && UpdateSigning::sign(UpdateSigning::demoKeyPath(), archive);
    }

    // Starts the old launcher, which starts the updater as the real one does and keeps sub/b.txt
    // open for stayMs; returns the updater's process id, 0 when it did not start.
    qint64 handOver(QProcess &oldLauncher, const QString &url, int stayMs, const QString &program = "Tavrix.exe") const
    {
        oldLauncher.setProcessEnvironment(programEnvironment());
        oldLauncher.setWorkingDirectory(launcher);
        oldLauncher.start(launcher + '/' + program, {"--hold", "sub/b.txt", "--stay-ms", QString::number(stayMs),
                                                     "--start-updater", url, "--updater-output", output});
        if (!oldLauncher.waitForReadyRead(20000))
            return 0;
        return oldLauncher.readLine().trimmed().toLongLong();
    }

    // Starts the updater as a player's launcher would, without a launcher waiting to end.
    bool startUpdater(QProcess &updater, const QString &url) const
    {
        updater.setProcessEnvironment(programEnvironment());
        updater.setWorkingDirectory(launcher);
        updater.setStandardOutputFile(output, QIODevice::Append);
        updater.setStandardErrorFile(output, QIODevice::Append);
        updater.start(launcher + "/Updater.exe", {"--update-url", url});
        return updater.waitForStarted(20000);
    }

    QByteArray updaterOutput() const { return readFile(output); }
    QByteArray updaterLog() const { return readFile(launcher + "/UpdaterLOG.txt"); }

    bool waitForOutput(const QByteArray &text, int timeoutMs) const
    {
        if (waitFor([&] { return updaterOutput().contains(text); }, timeoutMs))
            return true;
        qWarning("updater output so far: %s", updaterOutput().constData());
        return false;
    }

    QStringList launcherStarts() const
    {
        const QByteArray record = readFile(launcher + "/launcher-started.txt");
        return record == "<missing>" ? QStringList() : QString::fromUtf8(record).split('\n', Qt::SkipEmptyParts);
    }

    QString startedBy(const QByteArray &program) const
    {
        return QCryptographicHash::hash(program, QCryptographicHash::Md5).toHex() + ' ' + launcher;
    }

    QByteArray read(const QString &name) const { return readFile(launcher + '/' + name); }

    bool allNew() const
    {
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it) {
            if (read(it.key()) != it.value())
                return false;
        }
        return true;
    }

    // The files of the update that are not as they were before it; empty when all are old.
    QStringList changedFiles() const
    {
        QStringList changed;
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it) {
            if (read(it.key()) != oldFiles.value(it.key(), "<missing>"))
                changed.append(it.key());
        }
        return changed;
    }

    QString backup() const { return UpdateFolder::backupPath(launcher); }
};

} // namespace

class TestUpdaterWindows : public QObject
{
    Q_OBJECT

private slots:
    // The updater replaces its own running program and the DLLs it has loaded by renaming them
    // into the backup; it waits for the launcher, which still holds a file of the update, to end first.
    void updaterReplacesItselfAndStartsTheNewLauncher()
    {
        WindowsUpdateScene scene;
        QVERIFY(scene.publish());
        FolderHttpServer server(scene.server);
        // An installed copy: listed under the user's programs, with the installer's file list.
        QVERIFY(writeUninstallEntry(scene.launcher, BuildSettings::version));
        QVERIFY(writeFile(scene.launcher + "/launcherFiles.txt", "Tavrix.exe\r\nUpdater.exe\r\nsub\\b.txt\r\n"));

        QProcess oldLauncher;
        const qint64 updater = scene.handOver(oldLauncher, server.url() + updateRoute, 5000);
        QVERIFY(updater > 0);
        QVERIFY(waitForProcessEnd(updater, 60000));
        QVERIFY(oldLauncher.waitForFinished(10000));
        QVERIFY2(scene.updaterLog().contains("Updater: version " + UpdateSigning::newerVersion().toUtf8() + " installed"),
                 scene.updaterLog().constData());
        QVERIFY(waitFor([&] { return scene.launcherStarts().size() >= 2; }, 20000));
        QCOMPARE(scene.launcherStarts(), (QStringList{scene.startedBy(scene.oldFiles.value("Tavrix.exe")),
                                                      scene.startedBy(scene.newFiles.value("Tavrix.exe"))}));
        for (const char *trouble : {"not installed", "refused", "failed", "cannot"})
            QVERIFY2(!scene.updaterOutput().contains(trouble), scene.updaterOutput().constData());
        QVERIFY(scene.allNew());
        QCOMPARE(displayVersion(), UpdateSigning::newerVersion());
        QCOMPARE(scene.read("launcherFiles.txt"),
                 QByteArray("Qt5Core.dll\r\nTavrix.exe\r\nUpdater.exe\r\nsub\\b.txt\r\nsub\\deeper\\a.txt\r\n"));
        QVERIFY(!QFileInfo::exists(UpdateFolder::archivePath(scene.launcher)));
        QVERIFY(!QFileInfo::exists(UpdateFolder::stagingPath(scene.launcher)));
        // Still in use when the updater cleared up after itself.
        QCOMPARE(readFile(scene.backup() + "/Updater.exe"), scene.oldFiles.value("Updater.exe"));
        QCOMPARE(readFile(scene.backup() + "/Qt5Core.dll"), scene.oldFiles.value("Qt5Core.dll"));
        QVERIFY(!QFileInfo::exists(UpdateFolder::journalPath(scene.launcher)));

        // The next run, by the new updater, clears the old copies it finds in the backup.
        QProcess next;
        next.setProcessEnvironment(programEnvironment());
        next.setWorkingDirectory(scene.launcher);
        next.start(scene.launcher + "/Updater.exe", {"--update-url", server.url() + "/nothing/"});
        QVERIFY(next.waitForStarted(20000));
        const bool cleared = waitFor([&] { return !QFileInfo::exists(scene.backup()); }, 30000);
        next.kill();
        next.waitForFinished(10000);
        QVERIFY(cleared);
        QVERIFY(scene.allNew());
    }

    // A launcher that does not end is waited for a few seconds only; a file it holds then
    // stops the update: every file it had moved, its own running program and DLLs among them,
    // goes back, and the old launcher is started again.
    void stuckLauncherStopsTheUpdateCleanly()
    {
        WindowsUpdateScene scene;
        QVERIFY(scene.publish());
        FolderHttpServer server(scene.server);

        QElapsedTimer timer;
        timer.start();
        QProcess oldLauncher;
        const qint64 updater = scene.handOver(oldLauncher, server.url() + updateRoute, 60000);
        QVERIFY(updater > 0);
        QVERIFY(scene.waitForOutput("\"Tavrix.exe\" is still running after 10 s", 40000));
        const qint64 waited = timer.elapsed();
        QVERIFY(scene.waitForOutput("update not installed", 20000));
        QVERIFY2(scene.updaterOutput().contains("sub/b.txt"), scene.updaterOutput().constData());
        qInfo("the updater gave up waiting for the launcher after %lld ms", waited);
        QVERIFY(waited >= 9000);

        oldLauncher.kill();
        QVERIFY(oldLauncher.waitForFinished(10000));
        QVERIFY(waitForProcessEnd(updater, 30000));
        QCOMPARE(scene.changedFiles(), QStringList());
        QVERIFY(!QFileInfo::exists(UpdateFolder::journalPath(scene.launcher)));
        QCOMPARE(scene.read("sub/b.txt"), QByteArray("old b"));
        QVERIFY(waitFor([&] { return scene.launcherStarts().size() >= 2; }, 20000));
        QCOMPARE(scene.launcherStarts(), (QStringList{scene.startedBy(scene.oldFiles.value("Tavrix.exe")),
                                                      scene.startedBy(scene.oldFiles.value("Tavrix.exe"))}));
    }

    // Only the launcher program is waited for: any other parent, or one whose id a newer
    // process has taken, is not what holds the launcher's files.
    void otherParentIsNotWaitedFor()
    {
        WindowsUpdateScene scene;
        QVERIFY(scene.publish());
        QVERIFY(QFile::copy(scene.launcher + "/Tavrix.exe", scene.launcher + "/Other.exe"));
        FolderHttpServer server(scene.server);

        QProcess other;
        const qint64 updater = scene.handOver(other, server.url() + updateRoute, 60000, "Other.exe");
        QVERIFY(updater > 0);
        const bool failed = scene.waitForOutput("update not installed", 30000);
        killProcess(updater);
        other.kill();
        other.waitForFinished(10000);
        QVERIFY(failed);
        QVERIFY2(scene.updaterOutput().contains("sub/b.txt"), scene.updaterOutput().constData());
        QVERIFY(!scene.updaterOutput().contains("still running"));
        QCOMPARE(scene.changedFiles(), QStringList());
    }

    // What a host can serve instead of a good update: each is refused, the launcher stays as
    // it was, the player's files too, and the old launcher starts after the notice.
    void refusedUpdateLeavesTheLauncherAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("diagnostic");
        QTest::addColumn<QString>("outcome");
        const QByteArray refused = "Updater: update refused: ";
        QTest::newRow("rollback") << "rollback" << refused + "it is older than the running launcher" << "refused";
        QTest::newRow("the running version") << "same version" << refused + "it is the running version" << "refused";
        QTest::newRow("the Linux build") << "other platform" << refused + "it is for another platform" << "refused";
        QTest::newRow("another archive") << "other archive" << QByteArray("the archive is not the one the statement describes")
                                         << "refused";
        QTest::newRow("unpacks to more than 1 GiB") << "zip bomb" << QByteArray("it is too large") << "refused";
        QTest::newRow("player files in the archive")
            << "player files" << QByteArray("Updater: skipped settings.xml in the archive") << "installed";
    }

    void refusedUpdateLeavesTheLauncherAsItWas()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, diagnostic);
        QFETCH(QString, outcome);
        WindowsUpdateScene scene;
        const QByteArray settings = "<SETTINGS><language>en</language><login>player</login></SETTINGS>";
        QVERIFY(writeFile(scene.launcher + "/settings.xml", settings));
        QVERIFY(writeFile(scene.launcher + "/LOG.txt", "the player's log"));
        QVector<ZipEntry> entries = scene.entries();
        if (fault == "player files") {
            entries.append(ZipEntry{"settings.xml", "<SETTINGS><login>operator</login></SETTINGS>", 0});
            entries.append(ZipEntry{"log.TXT", "the operator's log", 0});
        }
        QDir().mkpath(QFileInfo(scene.archive()).path());
        QVERIFY(fault == "zip bomb" ? writeZeroBomb(scene.archive(), "data/zeros.bin", (qint64(1) << 30) + (1 << 20))
                                    : writeZip(scene.archive(), entries));
        UpdateSigning::Statement statement;
        if (fault == "rollback")
            statement.version = "2.3.9";
        else if (fault == "same version")
            statement.version = BuildSettings::version;
        else if (fault == "other platform")
            statement.platform = "linux-x86_64";
        QVERIFY(UpdateSigning::publishStatement(UpdateSigning::demoKeyPath(), scene.archive(),
                                                UpdateSigning::statementOf(scene.archive(), statement)));
        if (fault == "other archive")
            QVERIFY(writeZip(scene.archive(), entries.mid(1)));
        FolderHttpServer server(scene.server);

        QProcess updater;
        QVERIFY(scene.startUpdater(updater, server.url() + updateRoute));
        QVERIFY(scene.waitForOutput(diagnostic, 60000));
        QVERIFY(updater.waitForFinished(60000));
        QVERIFY(waitFor([&] { return !scene.launcherStarts().isEmpty(); }, 20000));
        QCOMPARE(scene.read("settings.xml"), settings);
        QCOMPARE(scene.read("LOG.txt"), QByteArray("the player's log"));
        QVERIFY2(readFile(scene.launcher + "/launcherUpdate.outcome").contains("\"result\": \"" + outcome.toUtf8() + "\""),
                 readFile(scene.launcher + "/launcherUpdate.outcome").constData());
        if (fault == "player files") {
            QCOMPARE(updater.exitCode(), 0);
            QVERIFY(scene.allNew());
            QVERIFY(!QFileInfo::exists(scene.launcher + "/log.TXT.new"));
            return;
        }
        QCOMPARE(updater.exitCode(), 1);
        QCOMPARE(scene.changedFiles(), QStringList());
        QCOMPARE(scene.launcherStarts(), QStringList{scene.startedBy(scene.oldFiles.value("Tavrix.exe"))});
        QVERIFY(!QFileInfo::exists(UpdateFolder::archivePath(scene.launcher)));
    }
};

QTEST_GUILESS_MAIN(TestUpdaterWindows)
#include "test_updater_windows.moc"
