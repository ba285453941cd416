// Verifies an unchanged game folder with FileChecker against the reference server and hashes
// the same files with sequential md5sum, in one run, printing both times and their ratio,
// and the longest gap of a 10 ms timer during the check (how long the window could freeze).
//
// Usage: bench_filechecker [work folder]   (default: the system's temporary folder)

#include "desktop.h"
#include "launchersettings.h"
#include "localdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

namespace {

QTextStream out(stdout);

class SilentDesktop : public Desktop
{
public:
    void information(const QString &, const QString &) override {}
    bool question(const QString &, const QString &) override { return false; }
    void rulesPrompt(const QString &, const QString &, const QString &, const std::function<void()> &) override {}
    void openLink(const QString &) override {}
};

// Files of pseudo-random bytes in folders of 100, as a game folder spreads them.
QStringList makeFolder(const QString &root, int count, qint64 size)
{
    QStringList paths;
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint64 state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < count; ++i) {
        const QString relative = QStringLiteral("Data%1/file%2.bin").arg(i / 100, 2, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0'));
        QDir().mkpath(QFileInfo(root + relative).absolutePath());
        QFile file(root + relative);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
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
        paths.append(root + relative);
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

class RefServer
{
public:
    explicit RefServer(const QString &dataDir)
    {
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(REFSERVER_BINARY), {QStringLiteral("--data"), dataDir});
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        const QByteArray line = process.readLine().trimmed();
        if (!line.startsWith("PORT "))
            qFatal("the reference server did not start");
        url = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(line.mid(5));
    }
    ~RefServer()
    {
        process.terminate();
        process.waitForFinished();
    }
    QString url;

private:
    QProcess process;
};

struct CheckFigures
{
    bool result = false;
    double seconds = 0;
    double longestGapMs = 0;
};

CheckFigures runFileChecker(LocalData &data, const QString &serverUrl)
{
    CheckFigures figures;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        figures.longestGapMs = qMax(figures.longestGapMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QString attributesChecksum;
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticker.start(10);
    figures.result = data.FileChecker(serverUrl + QStringLiteral("/files/manifest.bin"),
                                      serverUrl + QStringLiteral("/files/game/"), attributesChecksum);
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.longestGapMs = qMax(figures.longestGapMs, sinceTick.nsecsElapsed() / 1e6);
    return figures;
}

void runCase(const QString &workFolder, const QString &title, int count, qint64 size)
{
    QTemporaryDir dir(workFolder + QStringLiteral("/tavrix-bench-XXXXXX"));
    const QString game = dir.path() + QStringLiteral("/server/files/game/");
    out << title << ": writing " << count << " files of " << size / (1 << 20) << " MiB in " << dir.path() << Qt::endl;
    const QStringList files = makeFolder(game, count, size);
    QFile(game + QStringLiteral("nfsw.exe")).open(QIODevice::WriteOnly);

    QProcess manifest;
    manifest.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manifest.start(QStringLiteral(MANIFEST_BINARY), {game, dir.path() + QStringLiteral("/server/files/manifest.bin")});
    if (!manifest.waitForFinished(-1) || manifest.exitCode() != 0)
        qFatal("the manifest tool failed");
    const RefServer server(dir.path() + QStringLiteral("/server"));

    // The launcher's own files go to its folder, the current directory.
    QDir::setCurrent(dir.path());
    SilentDesktop desktop;
    LocalData data(&desktop);
    updateSettingsLauncher(QStringLiteral("path_to_game"), game + QStringLiteral("nfsw.exe"));

    md5sumSeconds(files); // both measured runs read from the page cache
    const double reference = md5sumSeconds(files);
    const CheckFigures check = runFileChecker(data, server.url);
    if (!check.result)
        qFatal("FileChecker failed; see %s/LOG.txt", qPrintable(dir.path()));

    out << "  FileChecker       " << QString::number(check.seconds, 'f', 3) << " s" << Qt::endl;
    out << "  sequential md5sum " << QString::number(reference, 'f', 3) << " s" << Qt::endl;
    out << "  ratio             " << QString::number(check.seconds / reference, 'f', 2) << Qt::endl;
    out << "  longest gap of a 10 ms timer during the check: " << QString::number(check.longestGapMs, 'f', 1)
        << " ms (stall " << QString::number(qMax(0.0, check.longestGapMs - 10), 'f', 1) << " ms)" << Qt::endl;
    QDir::setCurrent(workFolder);
}

// The log's copy of every line on the debug channel would swamp the figures.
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
    out << "cores: " << QThread::idealThreadCount() << ", hashing threads: " << QThreadPool::globalInstance()->maxThreadCount()
        << Qt::endl;
    runCase(workFolder, QStringLiteral("unchanged folder of 2 GiB"), 2048, qint64(1) << 20);
    runCase(workFolder, QStringLiteral("one file of 1 GiB"), 1, qint64(1) << 30);
    return 0;
}
