// Verifies an unchanged game folder with FileChecker against the reference server and hashes
// the same files with sequential md5sum, in one run, and prints both times, their ratio and
// the longest event-loop stall during the check. Two folders: about 2 GiB in 2,048 files,
// and a single file of 1 GiB (whose hashing cannot be spread over threads).
//
// Usage: bench_filechecker [work folder]   (default: the system's temporary folder)

#include "filecheckcase.h"
#include "refserverprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <cstdio>

namespace {

double md5sumSeconds(const QStringList &files)
{
    QProcess md5sum;
    md5sum.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    md5sum.start(QStringLiteral("md5sum"), files);
    if (!md5sum.waitForFinished(-1) || md5sum.exitCode() != 0)
        qFatal("md5sum failed");
    return timer.nsecsElapsed() / 1e9;
}

void runCase(const QString &workFolder, const char *title, int count, qint64 size)
{
    QTemporaryDir dir(workFolder + QStringLiteral("/tavrix-bench-XXXXXX"));
    std::printf("%s: %d files of %lld MiB in %s\n", title, count, size >> 20, qPrintable(dir.path()));
    const FileCheckCase folder(dir.path(), count, size);
    RefServerProcess server(folder.serverData());

    md5sumSeconds(folder.files); // both measured runs read from the page cache
    const double reference = md5sumSeconds(folder.files);
    const FileCheckCase::Timing timing = folder.check(server.url(), folder.serverGame());

    std::printf("  FileChecker        %.3f s\n", timing.seconds);
    std::printf("  sequential md5sum  %.3f s\n", reference);
    std::printf("  ratio              %.2f\n", timing.seconds / reference);
    std::printf("  longest event-loop stall during the check: %lld ms\n", timing.longestStallMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    qInstallMessageHandler(quietDebug);
    const QString workFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    std::printf("cores: %d, hashing threads: %d\n", QThread::idealThreadCount(),
                QThreadPool::globalInstance()->maxThreadCount());
    runCase(workFolder, "unchanged folder of 2 GiB", 2048, qint64(1) << 20);
    runCase(workFolder, "one file of 1 GiB", 1, qint64(1) << 30);
    return 0;
}
