/*
 * Installs a zipped game twice through the launcher, the first time from a server that cuts the
 * transfer half way, to see whether the second run continues from the kept part. The server's
 * request log shows how many archive bytes went out in both runs together, and the unpacked
 * program is compared with the original bytes. One LocalData object serves both installations,
 * with its dialog answers queued beforehand. The result is true when the first run failed, the
 * second succeeded and the content matches.
 */
#include "resumecase.h"

#include "launcherfolders.h"

#include "localdata.h"
#include "randombytes.h"
#include "refserverprocess.h"
#include "scripteddesktop.h"
#include "ziparchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString archivePath = QStringLiteral("/files/GameBaseFiles.zip");

// Adds up the body bytes of the requests for the archive and skips other paths. JSON numbers are
// doubles, which are exact far beyond these sizes.
qint64 archiveBytesSent(const QJsonArray &requests)
{
    qint64 sent = 0;
    for (const QJsonValue &request : requests) {
        if (request[QStringLiteral("path")].toString() == archivePath)
            sent += qint64(request[QStringLiteral("bodyBytes")].toDouble());
    }
    return sent;
}

// One installation to its end; true when the game was unpacked.
bool install(LocalData &data, const QString &url, double &seconds)
{
    int failures = 0;
    bool finished = false;
    QEventLoop loop;
    const auto failed = QObject::connect(&data, &LocalData::reInstallFailed, &loop, [&] {
        // A failed download is reported, and then the unpacking of the missing archive.
        if (++failures == 2)
            loop.quit();
    });
    const auto unpacked = QObject::connect(&data, &LocalData::unpackFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    // The loop is entered just when the installation was started; otherwise no signal would come
    // to end it and finished stays false.
    if (data.installBaseGame(url))
        loop.exec();
    seconds = timer.elapsed() / 1000.0;
    // The lambdas refer to locals of this call, while data lives on and is used for the next
    // installation.
    QObject::disconnect(failed);
    QObject::disconnect(unpacked);
    return finished;
}

} // namespace

bool runResumeCase(qint64 archiveBytes)
{
    QTemporaryDir work;
    const QString previousFolder = QDir::currentPath();
    // LOG.txt and settings.xml go there.
    QDir::setCurrent(work.path());
    setLauncherFolders(portableFolders(work.path()));
    // Kept in memory for the final comparison. The int cast limits archiveBytes to below 2 GiB.
    const QByteArray program = randomBytes(int(archiveBytes), 11);
    QDir().mkpath(work.filePath("server/files"));
    QDir().mkpath(work.filePath("game"));
    const bool made = ZipArchive::make(work.filePath("server") + archivePath, {{"nfsw.exe", program, 0, 0}});
    const qint64 size = QFileInfo(work.filePath("server") + archivePath).size();
    RefServerProcess server(work.filePath("server"));
    server.rule({{"path", archivePath}, {"cutAfter", double(size / 2)}});
    ScriptedDesktop desktop;
    // One confirmation and one folder for each of the two installations.
    for (int i = 0; i < 2; ++i) {
        desktop.answers.enqueue(true);
        desktop.folderAnswers.enqueue(work.filePath("game"));
    }
    LocalData data(&desktop);
    const QString url = server.url() + archivePath;

    double cutSeconds = 0;
    // The first run has to fail; had it succeeded despite the cut, nothing would be left to resume
    // and the case counts as failed.
    const bool cutFailed = made && !install(data, url, cutSeconds);
    const qint64 kept = QFileInfo(work.filePath("game/GameBaseFiles.zip.tavrix-partial")).size();
    // Read before the reset, and the second run's bytes are added after it.
    qint64 sent = archiveBytesSent(server.requests());
    server.reset();
    double resumeSeconds = 0;
    const bool installed = cutFailed && install(data, url, resumeSeconds);
    sent += archiveBytesSent(server.requests());
    QFile game(work.filePath("game/nfsw.exe"));
    const bool whole = installed && game.open(QIODevice::ReadOnly) && game.readAll() == program;
    QDir::setCurrent(previousFolder);

    std::printf("resume case: a %lld byte archive cut at %lld bytes (%lld kept, %.1f s), then resumed (%.1f s)\n", size,
                size / 2, kept, cutSeconds, resumeSeconds);
    // A true resume gives a ratio near 1.0; starting over would send half and then the whole,
    // about 1.5.
    std::printf("  bytes sent in all: %lld = %.3f x the archive; game installed whole: %s\n", sent, double(sent) / size,
                whole ? "yes" : "NO");
    return whole;
}
