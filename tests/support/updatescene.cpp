/*
 * Builds an old launcher folder and a server data folder, publishes signed archives into the
 * latter and runs the real updater against them. A test publishes first, then starts the updater,
 * waits for its output or for a launcher start, and compares the files left behind. What happened
 * is read from files the programs write, since a launcher started by the updater is no child of
 * the test. The free functions at the end measure, await or end an updater process.
 */
#include "updatescene.h"
#include "buildsettings.h"
#include "updateoutcomerecord.h"
#include "x11windows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <csignal>

// The two routes below are built from this one, so it has to stay above them: variables in one
// file are initialized in the order of their definitions.
const QString updateRoute = QStringLiteral("/files/launcher/");
const QString archiveRoute = updateRoute + BuildSettings::updatePlatform + "/launcherUpdate.zip";
const QString statementRoute = updateRoute + BuildSettings::updatePlatform + "/launcherUpdate.txt";

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The new build is made from the old one, so oldLauncher must stay declared before newLauncher.
// The added bytes give the two builds different MD5 sums.
UpdateScene::UpdateScene()
    : oldLauncher(readFile(QStringLiteral(STARTRECORDER_BINARY)))
    , newLauncher(oldLauncher + "\n-- the new launcher build --\n")
{
    QDir().mkpath(serverData + updateRoute + BuildSettings::updatePlatform);
    // A portable launcher folder, as the updater finds beside a player's launcher.
    writeFile(launcher + "/portable", "");
    // The launcher is written as executable because the updater has to be able to start it.
    writeFile(launcher + "/Tavrix", oldLauncher, true);
    writeFile(launcher + "/sub/b.txt", "old b");
    writeFile(launcher + "/keep.txt", "not in the archive");
}

QString UpdateScene::archive() const
{
    return serverData + archiveRoute;
}

QString UpdateScene::statement() const
{
    return serverData + statementRoute;
}

QString UpdateScene::staging() const
{
    return launcher + "/launcherUpdate.staging";
}

QVector<ZipEntry> UpdateScene::goodUpdate() const
{
    // Against the folder the constructor makes, this replaces two files and adds two in folders
    // that do not exist yet; keep.txt has no entry here.
    return {{"Tavrix", newLauncher, zipExecutable},
            {"sub/b.txt", "new b"},
            {"sub/deeper/a.txt", "new a"},
            {"platforms/libqxcb.so", QByteArray(300000, 'q')}};
}

bool UpdateScene::publish(const QVector<ZipEntry> &entries, const UpdateSigning::Statement &statement) const
{
    // The signature is made over the archive on disk, so the archive comes first, and a failed
    // write skips the signing.
    return writeZip(archive(), entries) && UpdateSigning::sign(UpdateSigning::demoKeyPath(), archive(), statement);
}

QString UpdateScene::outcomeResult() const
{
    UpdateOutcomeRecord record;
    return UpdateOutcomeRecord::read(launcher, &record) ? record.resultName() : QString();
}

QByteArray UpdateScene::updaterLog() const
{
    return readFile(launcher + "/UpdaterLOG.txt");
}

QStringList UpdateScene::launcherStarts() const
{
    return QString::fromUtf8(readFile(launcher + "/launcher-started.txt")).split('\n', Qt::SkipEmptyParts);
}

bool UpdateScene::waitForLauncherStart() const
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (!launcherStarts().isEmpty())
            return true;
        // qWait() runs the event loop, which a server living in this test needs in order to answer
        // the updater.
        QTest::qWait(20);
    }
    return false;
}

QString UpdateScene::startedBy(const QByteArray &program) const
{
    // This is the form of a line in launcher-started.txt, so the result can be compared directly
    // with an entry of launcherStarts().
    return QCryptographicHash::hash(program, QCryptographicHash::Md5).toHex() + ' ' + launcher;
}

FolderSnapshot UpdateScene::launcherFiles() const
{
    FolderSnapshot files = snapshotOf(launcher);
    files.remove("launcher-started.txt");
    files.remove("Updater");
    // The updater's own record of its run.
    files.remove("UpdaterLOG.txt");
    files.remove("launcherUpdate.outcome");
    return files;
}

void UpdateScene::startUpdater(QProcess &updater, const QString &url) const
{
    updater.setWorkingDirectory(launcher);
    updater.setProcessEnvironment(programEnvironment());
    // Output is appended, so after a second start in the same scene the file still holds the first
    // run's text, and waitForOutput() can match that too.
    updater.setStandardOutputFile(root.filePath("updater-output.txt"), QIODevice::Append);
    updater.setStandardErrorFile(root.filePath("updater-output.txt"), QIODevice::Append);
    // The updater works on the folder it lies in, as it does beside a player's launcher.
    updater.start(placeProgram(QStringLiteral(UPDATER_BINARY), launcher, false), {"--update-url", url});
}

QByteArray UpdateScene::updaterOutput() const
{
    return readFile(root.filePath("updater-output.txt"));
}

bool UpdateScene::waitForOutput(const QByteArray &text, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (!updaterOutput().contains(text)) {
        if (timer.elapsed() > timeoutMs) {
            qWarning("updater output so far: %s", updaterOutput().constData());
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

qint64 residentPeakKb(const QProcess &process)
{
    // An ended process has no id to look up under /proc.
    if (process.state() == QProcess::NotRunning)
        return 0;
    const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(process.processId()));
    const int at = status.indexOf("VmHWM:");
    // The label is 6 characters long. From "VmHWM:   12345 kB" the rest of the line is cut out,
    // trimmed and split at the space, which leaves 12345.
    return at < 0 ? 0 : status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').value(0).toLongLong();
}

qint64 peakUntilEnd(QProcess &process, int timeoutMs)
{
    qint64 peak = 0;
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
        // A process that has just ended reads as 0, and qMax() keeps the earlier peak. The wait
        // below is the pause between samples, so growth in the last 20 ms before the end can go
        // unseen.
        peak = qMax(peak, residentPeakKb(process));
        process.waitForFinished(20);
    }
    return peak;
}

bool waitForEnd(QProcess &process)
{
    // waitForFinished() returns false for a process that is not running, so without the first
    // check an updater that ended earlier would count as a failure.
    return process.state() == QProcess::NotRunning || process.waitForFinished(15000);
}

bool killUpdater(QProcess &updater)
{
    const qint64 pid = updater.processId();
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    return waitForEnd(updater);
}

bool closeUpdater(QProcess &updater)
{
    // The steps run in this order and stop at the first that fails: the window must have appeared
    // before it can be closed, and only then is the end awaited, with up to 15 seconds for each
    // wait.
    return X11Windows::waitForWindow(updater.processId(), 15000) && X11Windows::closeAll(updater.processId())
           && waitForEnd(updater);
}
