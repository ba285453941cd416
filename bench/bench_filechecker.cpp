// Verifies an unchanged game folder with FileChecker against the reference server and hashes
// the same files with sequential md5sum, in one run, and prints both times, their ratio and
// the longest event-loop stall during the check. Two folders: about 2 GiB in 2,048 files,
// and a single file of 1 GiB (whose hashing cannot be spread over threads).
//
// Usage: bench_filechecker [work folder]   (default: the system's temporary folder)

#include "launcherfolders.h"
#include "launchersettings.h"
#include "localdata.h"
#include "manifesttool.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "stallmeter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>

namespace {

// Pseudo-random files in folders of 100, as a game folder spreads them.
QStringList makeFolder(const QString &root, int count, qint64 size)
{
    QStringList paths;
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint64 state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < count; ++i) {
        const QString path = root + QStringLiteral("Data%1/file%2.bin").arg(i / 100, 2, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0'));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        for (qint64 written = 0; written < size; written += block.size()) {
            auto *words = reinterpret_cast<quint64 *>(block.data());
            for (int w = 0; w < block.size() / 8; ++w) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                words[w] = state;
            }
            file.write(block.constData(), qMin<qint64>(block.size(), size - written));
        }
        paths.append(path);
    }
    return paths;
}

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
    const QString game = dir.filePath(QStringLiteral("server/files/game/"));
    std::printf("%s: %d files of %lld MiB in %s\n", title, count, size >> 20, qPrintable(dir.path()));
    const QStringList files = makeFolder(game, count, size);
    QFile(game + QStringLiteral("nfsw.exe")).open(QIODevice::WriteOnly);
    const QString errors = buildManifest(game, dir.filePath(QStringLiteral("server/files/manifest.bin")));
    if (!errors.isEmpty())
        qFatal("the manifest tool failed: %s", qPrintable(errors));
    RefServerProcess server(dir.filePath(QStringLiteral("server")));

    // The launcher keeps its own files in its folder.
    QDir::setCurrent(dir.path());
    setLauncherFolders(portableFolders(dir.path()));
    ScriptedDesktop desktop;
    LocalData data(&desktop);
    updateSettingsLauncher(QStringLiteral("path_to_game"), game + QStringLiteral("nfsw.exe"));

    md5sumSeconds(files); // both measured runs read from the page cache
    const double reference = md5sumSeconds(files);

    QString attributesChecksum;
    QElapsedTimer timer;
    qint64 stallMs = 0;
    bool result = false;
    {
        StallMeter stall;
        timer.start();
        result = data.FileChecker(server.url() + QStringLiteral("/files/manifest.bin"),
                                  server.url() + QStringLiteral("/files/game/"), attributesChecksum);
        stallMs = stall.longestStallMs();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!result)
        qFatal("FileChecker failed; see %s/LOG.txt", qPrintable(dir.path()));

    std::printf("  FileChecker        %.3f s\n", seconds);
    std::printf("  sequential md5sum  %.3f s\n", reference);
    std::printf("  ratio              %.2f\n", seconds / reference);
    std::printf("  longest event-loop stall during the check: %lld ms\n", stallMs);
    QDir::setCurrent(workFolder);
}

// The log's copy of every line on the debug channel would bury the figures.
void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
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
