// Downloads a 1 GiB file from the reference server with FileDownloader in file mode and
// with curl, and prints both throughputs, their ratio, the peak memory and the longest
// event-loop stall. Also times the longest stall of a server figures refresh.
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

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr qint64 fileSize = 1024LL * 1024 * 1024;

void makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(4 * 1024 * 1024, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 + 7);
    for (qint64 written = 0; written < fileSize; written += block.size())
        file.write(block);
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    setLauncherFolders(portableFolders(work.path()));
    const QString data = work.filePath("server");
    makeFile(data + "/files/big.bin");
    RefServerProcess server(data);
    const QString url = server.url() + "/files/big.bin";

    QElapsedTimer timer;
    qint64 stall = 0;
    {
        StallMeter meter;
        timer.start();
        FileDownloader downloader(QUrl(url), work.filePath("launcher.bin"));
        QEventLoop loop;
        QObject::connect(&downloader, &FileDownloader::downloaded, &loop, &QEventLoop::quit);
        loop.exec();
        stall = meter.longestStallMs();
    }
    const double launcherSeconds = timer.elapsed() / 1000.0;
    const double peak = peakResidentMegabytes();
    const bool complete = QFileInfo(work.filePath("launcher.bin")).size() == fileSize;
    QFile::remove(work.filePath("launcher.bin"));

    timer.restart();
    QProcess::execute("curl", {"-s", "-o", work.filePath("curl.bin"), url});
    const double curlSeconds = timer.elapsed() / 1000.0;
    QFile::remove(work.filePath("curl.bin"));

    const double launcherRate = fileSize / launcherSeconds / 1048576;
    const double curlRate = fileSize / curlSeconds / 1048576;
    std::printf("1 GiB file mode download (complete: %s)\n", complete ? "yes" : "NO");
    std::printf("  FileDownloader: %8.1f MiB/s (%.2f s)\n", launcherRate, launcherSeconds);
    std::printf("  curl:           %8.1f MiB/s (%.2f s)\n", curlRate, curlSeconds);
    std::printf("  ratio launcher/curl: %.2f\n", launcherRate / curlRate);
    std::printf("  peak resident memory of the launcher side: %.0f MB\n", peak);
    std::printf("  longest event-loop stall during the download: %lld ms\n", stall);

    // A slow server and the ping must not freeze the window either.
    server.rule({{"path", "/quillan-race-core/Engine.svc/GetServerInformation"}, {"delayMs", 1500}});
    ScriptedDesktop desktop;
    LocalData localData(&desktop);
    ServerData serverData(&localData);
    serverData.ip_server = "127.0.0.1";
    serverData.game_port_server = QString::number(server.port());
    StallMeter meter;
    timer.restart();
    serverData.refreshServerInformation();
    std::printf("server figures refresh with a 1.5 s server delay and the ping: %lld ms, longest stall %lld ms, ping %s\n",
                timer.elapsed(), meter.longestStallMs(), qPrintable(serverData.pingText));
    return complete ? 0 : 1;
}
