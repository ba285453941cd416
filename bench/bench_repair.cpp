// Repairs a damaged game folder through FileChecker against the reference server, whose
// every game file answers after a fixed delay of 50 ms, and fetches the same files from the
// same server with curl over six parallel connections and with one sequential curl, in one
// run; prints the three times, their ratios, the longest event-loop stall during the repair
// and the peak memory. Two folders: 1,000 files of 256 KiB, and 20 files of 64 MiB. Every
// file of the player's copy is damaged (one byte changed), so every one is fetched. Then the
// resume case of the base game archive, cut half way and resumed.
//
// Usage: bench_repair [work folder]   (default: the system's temporary folder)

#include "filecheckcase.h"
#include "refserverprocess.h"
#include "resumecase.h"
#include "transferlimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int requestDelayMs = 50;

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The player's copy: every file with its first byte changed.
void makeDamagedCopy(const QStringList &files, const QString &serverGame, const QString &playerGame)
{
    for (const QString &path : files) {
        const QString copy = playerGame + QDir(serverGame).relativeFilePath(path);
        QDir().mkpath(QFileInfo(copy).absolutePath());
        if (!QFile::copy(path, copy))
            qFatal("cannot copy %s", qPrintable(path));
        QFile file(copy);
        file.open(QIODevice::ReadWrite);
        char first = 0;
        file.getChar(&first);
        file.seek(0);
        file.putChar(char(first ^ 0x5a));
    }
}

// One curl for all files, from a config file of url and output lines.
double curlSeconds(const QStringList &arguments, const QString &config, const QString &outputFolder)
{
    QElapsedTimer timer;
    timer.start();
    const QStringList quietly{QStringLiteral("-sSf"), QStringLiteral("--no-progress-meter"), QStringLiteral("-K"), config};
    const int exitCode = QProcess::execute(QStringLiteral("curl"), arguments + quietly);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (exitCode != 0)
        qFatal("curl failed with exit code %d", exitCode);
    QDir(outputFolder).removeRecursively();
    return seconds;
}

QString writeCurlConfig(const QStringList &files, const QString &serverGame, const QString &baseUrl,
                        const QString &outputFolder, const QString &configPath)
{
    QFile config(configPath);
    config.open(QIODevice::WriteOnly);
    config.write("create-dirs\n");
    for (const QString &path : files) {
        const QString relative = QDir(serverGame).relativeFilePath(path);
        config.write(QStringLiteral("url = \"%1%2\"\noutput = \"%3%2\"\n").arg(baseUrl, relative, outputFolder).toUtf8());
    }
    return configPath;
}

void runCase(const QString &workFolder, const char *title, int count, qint64 size)
{
    QTemporaryDir dir(workFolder + QStringLiteral("/tavrix-bench-XXXXXX"));
    std::printf("%s: %d damaged files of %lld KiB in %s\n", title, count, size >> 10, qPrintable(dir.path()));
    const FileCheckCase folder(dir.path(), count, size);
    const QString playerGame = dir.filePath(QStringLiteral("game/"));
    makeDamagedCopy(folder.files, folder.serverGame(), playerGame);
    QFile(playerGame + QStringLiteral("nfsw.exe")).open(QIODevice::WriteOnly);
    // A player's old files have long been on disk: none of the setup's writing is left to
    // slow down what is measured.
    sync();

    RefServerProcess server(folder.serverData());
    server.rule({{"path", "/files/game/*"}, {"delayMs", requestDelayMs}});
    const QString curlFolder = dir.filePath(QStringLiteral("curl/"));
    const QString config = writeCurlConfig(folder.files, folder.serverGame(), server.url() + QStringLiteral("/files/game/"),
                                           curlFolder, dir.filePath(QStringLiteral("curl.cfg")));
    const double parallelCurl = curlSeconds({QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
                                             QString::number(TransferLimits::fileDownloadConnections)},
                                            config, curlFolder);
    const double sequentialCurl = curlSeconds({}, config, curlFolder);
    const FileCheckCase::Timing repair = folder.check(server.url(), playerGame);

    const double mebibytes = double(count) * size / (1 << 20);
    std::printf("  FileChecker repair            %8.3f s  %7.1f MiB/s\n", repair.seconds, mebibytes / repair.seconds);
    std::printf("  curl --parallel-max %d         %8.3f s  %7.1f MiB/s\n", TransferLimits::fileDownloadConnections,
                parallelCurl, mebibytes / parallelCurl);
    std::printf("  sequential curl               %8.3f s  %7.1f MiB/s\n", sequentialCurl, mebibytes / sequentialCurl);
    std::printf("  FileChecker / parallel curl   %8.2f (time)\n", repair.seconds / parallelCurl);
    std::printf("  sequential curl / FileChecker %8.2f (speed-up)\n", sequentialCurl / repair.seconds);
    std::printf("  longest event-loop stall during the repair: %lld ms; peak resident memory so far: %.0f MB\n",
                repair.longestStallMs, peakResidentMegabytes());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    qInstallMessageHandler(quietDebug);
    const QString workFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    std::printf("cores: %d, connections: %d, delay of every game file request: %d ms\n", QThread::idealThreadCount(),
                TransferLimits::fileDownloadConnections, requestDelayMs);
    runCase(workFolder, "small files", 1000, 256 * 1024);
    runCase(workFolder, "large files", 20, 64 * 1024 * 1024);
    return runResumeCase(256 * 1024 * 1024) ? 0 : 1;
}
