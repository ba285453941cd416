// Downloads a 1 GiB file from the reference server with FileDownloader in file mode and
// with curl, in turns, first on the machine as it is and then with every core kept busy,
// and prints both throughputs, their ratio, the longest event-loop stall and the peak memory.
// Also times the longest stall of a server figures refresh.
#include "filedownloader.h"
#include "launcherfolders.h"
#include "localdata.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "serverdata.h"
#include "stallmeter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qint64 fileSize = 1024LL * 1024 * 1024;
constexpr int rounds = 5;

// Writes the file in 4 MiB blocks of one pattern. char() keeps the low byte of i * 131 + 7, so the
// bytes start 7, 138, 13 and repeat every 256; the largest product, about 549 million, still fits
// an int.
void makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(4 * 1024 * 1024, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 + 7);
    // Whole blocks are written, so 1 GiB takes exactly 256 passes. A fileSize that is no multiple
    // of the block would overshoot, and measureRound would then call every download incomplete.
    for (qint64 written = 0; written < fileSize; written += block.size())
        file.write(block);
}

// Linux gives ru_maxrss in KiB, hence one division for MiB. It is a high-water mark over the
// process's whole life, and RUSAGE_SELF leaves out child processes such as curl and yes.
double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

QByteArray loadAverage()
{
    QFile file("/proc/loadavg");
    file.open(QIODevice::ReadOnly);
    return file.readAll().trimmed();
}

// One busy-looping process per core, as `yes >/dev/null` would be; gone with the object.
class CoreLoad
{
public:
    explicit CoreLoad(int processes)
    {
        for (int i = 0; i < processes; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setStandardOutputFile(QProcess::nullDevice());
            process->start("yes", QStringList());
            // Waits until the process has started, so the load is already there when the first
            // round is timed.
            process->waitForStarted();
            busy.push_back(std::move(process));
        }
    }
    ~CoreLoad()
    {
        // Kills and reaps each process before the object is gone, so that what main measures
        // afterwards no longer competes with the load.
        for (const auto &process : busy) {
            process->kill();
            process->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> busy;
};

struct Round {
    double launcherRate = 0;
    double curlRate = 0;
    qint64 stallMs = 0;
    bool complete = false;
};

Round measureRound(const QString &url, const QDir &work)
{
    Round round;
    QElapsedTimer timer;
    {
        // The timer is read after this block, so the launcher's time also includes the destruction
        // of the downloader. The stall has to be read inside, while the meter still exists.
        StallMeter meter;
        timer.start();
        FileDownloader downloader(QUrl(url), work.filePath("launcher.bin"));
        downloader.waitUntilDownloaded();
        round.stallMs = meter.longestStallMs();
    }
    // Bytes per second turned into MiB/s: 4,000 ms for 1 GiB gives 1024 / 4 = 256.
    round.launcherRate = fileSize / (timer.elapsed() / 1000.0) / 1048576;
    round.complete = QFileInfo(work.filePath("launcher.bin")).size() == fileSize;
    // Both copies are deleted after their turn, so each round starts without a file at the target
    // path and the disk holds one copy at a time.
    QFile::remove(work.filePath("launcher.bin"));

    timer.restart();
    // Blocks until curl exits, so its process start-up counts in curl's time.
    QProcess::execute("curl", {"-s", "-o", work.filePath("curl.bin"), url});
    round.curlRate = fileSize / (timer.elapsed() / 1000.0) / 1048576;
    QFile::remove(work.filePath("curl.bin"));
    return round;
}

bool measure(const char *condition, const QString &url, const QDir &work)
{
    std::printf("1 GiB file mode download, %s (load average before: %s)\n", condition, loadAverage().constData());
    std::vector<double> ratios;
    qint64 longestStall = 0;
    bool complete = true;
    for (int i = 0; i < rounds; ++i) {
        const Round round = measureRound(url, work);
        std::printf("  round %d: FileDownloader %7.1f MiB/s, curl %7.1f MiB/s, ratio %.2f, longest stall %lld ms%s\n",
                    i + 1, round.launcherRate, round.curlRate, round.launcherRate / round.curlRate, round.stallMs,
                    round.complete ? "" : ", INCOMPLETE");
        ratios.push_back(round.launcherRate / round.curlRate);
        longestStall = qMax(longestStall, round.stallMs);
        complete = complete && round.complete;
    }
    // Sorted, the five ratios have their median at index 5 / 2 = 2: of 0.90, 0.95, 1.00, 1.10 and
    // 1.30 it is 1.00. With an even number of rounds this index would take the upper of the two
    // middle values.
    std::sort(ratios.begin(), ratios.end());
    // What the machine alone does to an event loop with nothing to do, for comparison.
    qint64 idleStall = 0;
    {
        StallMeter meter;
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        idleStall = meter.longestStallMs();
    }
    std::printf("  median ratio launcher/curl: %.2f; longest event-loop stall: %lld ms (%lld ms in 3 s with nothing to do)\n",
                ratios[ratios.size() / 2], longestStall, idleStall);
    return complete;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    QTemporaryDir work;
    // Set before any launcher code runs, so the launcher's own files land in the temporary folder
    // and go with it.
    QDir::setCurrent(work.path());
    setLauncherFolders(portableFolders(work.path()));
    const QString data = work.filePath("server");
    makeFile(data + "/files/big.bin");
    RefServerProcess server(data);
    const QString url = server.url() + "/files/big.bin";

    bool complete = measure("machine as it is", url, QDir(work.path()));
    {
        const int cores = QThread::idealThreadCount();
        const CoreLoad load(cores);
        const QByteArray what = QByteArray::number(cores) + " processes of `yes >/dev/null`, one per core";
        // measure() stands left of && so that the loaded rounds run even when the first condition
        // had an incomplete download.
        complete = measure(what.constData(), url, QDir(work.path())) && complete;
    }
    std::printf("peak resident memory of the launcher side: %.0f MB\n", peakResidentMegabytes());

    // A slow server and the ping must not freeze the window either.
    server.rule({{"path", "/quillan-race-core/Engine.svc/GetServerInformation"}, {"delayMs", 1500}});
    ScriptedDesktop desktop;
    LocalData localData(&desktop);
    ServerData serverData(&localData);
    serverData.ip_server = "127.0.0.1";
    serverData.game_port_server = QString::number(server.port());
    StallMeter meter;
    QElapsedTimer timer;
    timer.start();
    serverData.refreshServerInformation();
    std::printf("server figures refresh with a 1.5 s server delay and the ping: %lld ms, longest stall %lld ms, ping %s\n",
                timer.elapsed(), meter.longestStallMs(), qPrintable(serverData.pingText));
    // The exit code reflects complete downloads, not speed or stalls.
    return complete ? 0 : 1;
}
