// Unpacks a 1 GiB archive of a few thousand files once with unzip and once with the
// launcher's safe extraction, and prints both times and their ratio.
// Usage: bench_unzip [size in MiB, default 1024]

#include "safeunzip.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

const int blockSize = 4096;

// Half random blocks, half blocks of a repeated pattern: about as compressible as game data.
QByteArray fileContent(QRandomGenerator &generator, int size)
{
    // May start uninitialized because the loop fills every byte. The last block is cut to what is
    // left: a size of 10,000 gives blocks of 4096, 4096 and 1808 bytes.
    QByteArray content(size, Qt::Uninitialized);
    for (int offset = 0; offset < size; offset += blockSize) {
        const int length = qMin(blockSize, size - offset);
        char *block = content.data() + offset;
        if (generator.bounded(2)) {
            for (int i = 0; i < length; ++i)
                block[i] = char(generator.bounded(256));
        } else {
            // Repeats eight random bytes through the block, lowest byte first, since i % 8 selects
            // the shift. A full block holds the pattern 512 times and so compresses well.
            const quint64 pattern = generator.generate64();
            for (int i = 0; i < length; ++i)
                block[i] = char(pattern >> (8 * (i % 8)));
        }
    }
    return content;
}

// Returns the number of files made, or -1 when one could not be written. The sizes add up to
// exactly totalBytes.
int makeSourceFiles(const QString &root, qint64 totalBytes)
{
    // The fixed seed gives the same files for the same total size, which keeps runs comparable.
    QRandomGenerator generator(2024);
    qint64 written = 0;
    int count = 0;
    while (written < totalBytes) {
        // 40 and 7 share no factor, so the files spread over up to 280 folders; file 41 goes to
        // folder1/sub6.
        const QString folder = QStringLiteral("%1/data/folder%2/sub%3").arg(root).arg(count % 40).arg(count % 7);
        QDir().mkpath(folder);
        // bounded() excludes its limit, so sizes run from 16,384 to 507,903 bytes, about 256 KiB
        // on average and some 4,096 files per GiB. The last file takes just the remainder.
        const int size = int(qMin<qint64>(16384 + generator.bounded(491520), totalBytes - written));
        QFile file(QStringLiteral("%1/file%2.bin").arg(folder).arg(count));
        if (!file.open(QIODevice::WriteOnly) || file.write(fileContent(generator, size)) != size)
            return -1;
        written += size;
        ++count;
    }
    return count;
}

// The tool's messages go straight to the benchmark's own output. The -1 lifts the default 30 s
// limit, which a large archive could exceed, and a program that cannot start makes this false as
// well.
bool run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryDir temp;
    if (megabytes <= 0 || !temp.isValid()) {
        std::fprintf(stderr, "usage: bench_unzip [size in MiB]; needs a writable temporary folder\n");
        return 1;
    }
    const QString root = temp.path();

    std::printf("making %lld MiB of files and the archive in %s ...\n", megabytes, qPrintable(root));
    // Shows the line before the long setup, even when stdout is a buffered pipe.
    std::fflush(stdout);
    const int files = makeSourceFiles(root, megabytes << 20);
    if (files < 0 || !run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("archive.zip"), QStringLiteral("data")}, root)) {
        std::fprintf(stderr, "could not make the archive (are zip and unzip installed?)\n");
        return 1;
    }
    QDir(root + QStringLiteral("/data")).removeRecursively();
    const qint64 archiveBytes = QFileInfo(root + QStringLiteral("/archive.zip")).size();
    std::printf("archive: %d files, %.1f MiB unpacked, %.1f MiB packed\n", files, double(megabytes),
                archiveBytes / 1048576.0);

    QElapsedTimer timer;
    ::sync();
    // Each timing starts right after a sync, so neither extraction competes with disk writes left
    // over from the step before it.
    timer.start();
    if (!run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("archive.zip"), QStringLiteral("-d"), QStringLiteral("by-unzip")}, root)) {
        std::fprintf(stderr, "unzip failed\n");
        return 1;
    }
    const double unzipSeconds = timer.nsecsElapsed() / 1e9;
    QDir(root + QStringLiteral("/by-unzip")).removeRecursively();

    ::sync();
    timer.restart();
    const SafeUnzipResult result = safeUnzip(root + QStringLiteral("/archive.zip"), root + QStringLiteral("/by-launcher"));
    const double launcherSeconds = timer.nsecsElapsed() / 1e9;
    // The count must match the files made, or a partial extraction would look like a fast one.
    if (!result.ok || result.filesWritten != files) {
        std::fprintf(stderr, "safeUnzip failed: %s\n", qPrintable(result.error));
        return 1;
    }

    std::printf("unzip:     %.2f s\n", unzipSeconds);
    std::printf("safeUnzip: %.2f s\n", launcherSeconds);
    // Below 1 the launcher is faster: 4.5 s against 5.0 s prints 0.90. The target does not affect
    // the exit code.
    std::printf("ratio safeUnzip / unzip: %.2f (target: at most 1.00)\n", launcherSeconds / unzipSeconds);
    return 0;
}
