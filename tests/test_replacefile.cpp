#include "launcherreplacement.h"
#include "programnames.h"
#include "testfolder.h"
#include "updatefolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtTest>

namespace {

#ifdef Q_OS_WIN
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString recorderBinary()
{
    return QStringLiteral(STARTRECORDER_BINARY);
}

// A launcher folder, an update staged for it, and a real program of the folder that can be
// kept running while its file is replaced.
struct StagedUpdate {
    TestFolder root;
    const QString launcher = root.filePath("launcher");
    const QString staging = UpdateFolder::stagingPath(launcher);
    const QString aside = UpdateFolder::asidePath(launcher);
    const QString program = updaterProgramName();
    const QByteArray programBytes = readFile(recorderBinary());
    QMap<QString, QByteArray> oldFiles;
    QMap<QString, QByteArray> newFiles;
    QProcess running;

    StagedUpdate()
    {
        oldFiles = {{program, programBytes},
                    {launcherProgramName(), "old launcher"},
                    {"a.txt", "old a"},
                    {"sub/b.txt", "old b"}};
        newFiles = {{program, programBytes + "\n-- the new build --\n"},
                    {launcherProgramName(), "new launcher"},
                    {"a.txt", "new a"},
                    {"sub/b.txt", "new b"},
                    {"sub/c.txt", "new c"}};
        for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
            writeFile(launcher + '/' + it.key(), it.value(), it.key() == program);
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it)
            writeFile(staging + '/' + it.key(), it.value(), it.key() == program);
    }

    ~StagedUpdate() { stopProgram(); }

    bool startProgram()
    {
        QProcessEnvironment environment = programEnvironment();
        // The copy finds the DLLs of the build beside the original.
        if (onWindows)
            environment.insert("PATH", QDir::toNativeSeparators(QFileInfo(recorderBinary()).path()) + ';'
                                           + environment.value("PATH"));
        running.setProcessEnvironment(environment);
        running.setWorkingDirectory(launcher);
        running.start(launcher + '/' + program, {"--stay-ms", "120000"});
        if (!running.waitForStarted(20000))
            return false;
        // Its record shows that it runs its own code, not only that a process exists.
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(launcher + "/launcher-started.txt") && timer.elapsed() < 20000)
            QThread::msleep(20);
        return running.state() == QProcess::Running && QFileInfo::exists(launcher + "/launcher-started.txt");
    }

    void stopProgram()
    {
        if (running.state() != QProcess::NotRunning) {
            running.kill();
            running.waitForFinished(10000);
        }
    }

    QByteArray read(const QString &name) const { return readFile(launcher + '/' + name); }

    UpdateOutcome move() const { return moveStagedFiles(staging, launcher, launcherProgramName()); }

    // What breaks the promise that every file is the old or the new one; empty when none does.
    QStringList mixedFiles() const
    {
        QStringList problems;
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it) {
            const QByteArray now = read(it.key());
            const QByteArray old = oldFiles.value(it.key(), "<missing>");
            if (now != it.value() && now != old)
                problems.append(it.key() + ": " + now.left(40));
        }
        if (read(launcherProgramName()) == newFiles.value(launcherProgramName())) {
            for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it) {
                if (read(it.key()) != it.value())
                    problems.append(it.key() + " is old, yet the launcher is new");
            }
        }
        return problems;
    }

    bool allNew() const
    {
        for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it) {
            if (read(it.key()) != it.value())
                return false;
        }
        return true;
    }

    // The files in the aside folder, relative to it.
    QStringList setAside() const
    {
        QStringList files;
        QDirIterator it(aside, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(aside).relativeFilePath(it.next()));
        return files;
    }
};

} // namespace

class TestReplaceFile : public QObject
{
    Q_OBJECT

private slots:
    // Windows refuses to replace a running program, but it lets it be renamed: the old copy
    // moves aside and goes at the first run after it has ended. Linux replaces it directly.
    void runningProgramIsReplaced()
    {
        StagedUpdate update;
        QVERIFY(update.startProgram());

        const UpdateOutcome outcome = update.move();
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.detail));
        QVERIFY(update.allNew());
        QCOMPARE(update.running.state(), QProcess::Running);
        if (onWindows) {
            QCOMPARE(update.setAside(), QStringList{update.program});
            QCOMPARE(readFile(update.aside + '/' + update.program), update.programBytes);
        } else {
            QVERIFY(!QFileInfo::exists(update.aside));
        }

        // While it runs its old copy stays; nothing else changes.
        UpdateFolder::removeLeftovers(update.launcher);
        QVERIFY(update.allNew());
        QCOMPARE(update.setAside(), onWindows ? QStringList{update.program} : QStringList());

        update.stopProgram();
        UpdateFolder::removeLeftovers(update.launcher);
        QVERIFY(!QFileInfo::exists(update.aside));
        QVERIFY(update.allNew());
    }

    // Qt, like most programs, opens files without FILE_SHARE_DELETE: Windows then refuses to
    // rename the file either way, so the update stops with the file as it was. Linux renames
    // over it, and the reader keeps reading the old content.
    void fileHeldOpenIsReplacedOrStaysOld()
    {
        StagedUpdate update;
        QFile held(update.launcher + "/sub/b.txt");
        QVERIFY(held.open(QIODevice::ReadOnly));

        const UpdateOutcome outcome = update.move();
        QCOMPARE(held.readAll(), QByteArray("old b"));
        QCOMPARE(update.mixedFiles(), QStringList());
        QVERIFY(update.setAside().isEmpty());
        if (onWindows) {
            QCOMPARE(int(outcome.error), int(UpdateError::ReplaceFailed));
            QVERIFY2(outcome.detail.contains("sub/b.txt") && outcome.detail.contains("cannot be moved aside"),
                     qPrintable(outcome.detail));
            QCOMPARE(update.read("sub/b.txt"), QByteArray("old b"));
            QCOMPARE(update.read(launcherProgramName()), QByteArray("old launcher"));
        } else {
            QVERIFY2(outcome.succeeded(), qPrintable(outcome.detail));
            QVERIFY(update.allNew());
        }
    }

    // A file moved aside whose new version then cannot take its place comes back at once.
    void runningProgramComesBackWhenItsNewVersionCannotMove()
    {
        if (!onWindows)
            QSKIP("only Windows refuses to move a file that is open");
        StagedUpdate update;
        QVERIFY(update.startProgram());
        QFile held(update.staging + '/' + update.program);
        QVERIFY(held.open(QIODevice::ReadOnly));

        const UpdateOutcome outcome = update.move();
        QCOMPARE(int(outcome.error), int(UpdateError::ReplaceFailed));
        QVERIFY2(outcome.detail.contains("moved aside") && !outcome.detail.contains("stays at"),
                 qPrintable(outcome.detail));
        QCOMPARE(update.read(update.program), update.programBytes);
        QVERIFY(update.setAside().isEmpty());
        QCOMPARE(update.mixedFiles(), QStringList());
        QCOMPARE(update.read(launcherProgramName()), QByteArray("old launcher"));
        QCOMPARE(update.running.state(), QProcess::Running);
    }

    // A run stopped between moving a file aside and moving its new version in leaves its place
    // empty: the next run puts the old file back, and drops aside copies whose place is taken.
    void nextRunPutsBackWhatAStoppedRunLeftAside()
    {
        StagedUpdate update;
        QVERIFY(QFile::remove(update.launcher + '/' + launcherProgramName()));
        QVERIFY(writeFile(update.aside + '/' + launcherProgramName(), "old launcher"));
        QVERIFY(writeFile(update.launcher + "/sub/b.txt", "new b"));
        QVERIFY(writeFile(update.aside + "/sub/b.txt", "old b"));
        QVERIFY(writeFile(update.aside + "/sub/gone/d.txt", "old d"));

        UpdateFolder::removeLeftovers(update.launcher);
        QCOMPARE(update.read(launcherProgramName()), QByteArray("old launcher"));
        QCOMPARE(update.read("sub/b.txt"), QByteArray("new b"));
        QCOMPARE(update.read("sub/gone/d.txt"), QByteArray("old d"));
        QVERIFY(!QFileInfo::exists(update.aside));
    }

    void asideSymlinkIsRemovedNotFollowed()
    {
        if (onWindows)
            QSKIP("Qt makes shortcut files, not symlinks, on Windows");
        StagedUpdate update;
        const QString outside = update.root.filePath("outside");
        QVERIFY(writeFile(outside + "/sub/lost.txt", "keep me"));
        QVERIFY(QFile::link(outside, update.aside));

        UpdateFolder::removeLeftovers(update.launcher);
        QVERIFY(!QFileInfo(update.aside).isSymLink());
        QCOMPARE(readFile(outside + "/sub/lost.txt"), QByteArray("keep me"));
        QVERIFY(!QFileInfo::exists(update.launcher + "/sub/lost.txt"));
    }
};

QTEST_GUILESS_MAIN(TestReplaceFile)
#include "test_replacefile.moc"
