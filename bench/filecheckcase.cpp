/*
 * Builds a server folder of pseudo-random game files with a manifest, then times the launcher's
 * file check against it. The constructor does all the writing and records the paths in files, so
 * callers can hash, copy or fetch the same set. A server has to be serving serverData() before
 * check() is called with its address. check() moves the process's current directory and the
 * launcher's folders to root while it runs. Setup errors and a failed check end the process
 * through qFatal, so callers get no error value.
 */
#include "filecheckcase.h"

#include "launcherfolders.h"
#include "launchersettings.h"
#include "localdata.h"
#include "manifesttool.h"
#include "scripteddesktop.h"
#include "stallmeter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

FileCheckCase::FileCheckCase(const QString &root, int count, qint64 size)
    : root(root)
{
    QByteArray block(1 << 20, Qt::Uninitialized);
    // Xorshift state, which must not be zero or every word would be zero. It carries on from file
    // to file, so the contents differ, yet each run produces the same ones.
    quint64 state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < count; ++i) {
        // A hundred files share a folder: i = 1234 gives Data12/file1234.bin.
        const QString path = serverGame() + QStringLiteral("Data%1/file%2.bin").arg(i / 100, 2, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0'));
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
            // Clips the last block to the size asked for; a 256 KiB file takes the first quarter
            // of the 1 MiB block.
            file.write(block.constData(), qMin<qint64>(block.size(), size - written));
        }
        files.append(path);
    }
    // Opening for writing is enough to create the empty file. It is not added to files, so callers
    // that hash or copy that list do not touch it.
    QFile(serverGame() + QStringLiteral("nfsw.exe")).open(QIODevice::WriteOnly);
    const QString errors = buildManifest(serverGame(), serverData() + QStringLiteral("/files/manifest.bin"));
    if (!errors.isEmpty())
        qFatal("the manifest tool failed: %s", qPrintable(errors));
}

// Ends in a slash because callers append relative paths directly.
QString FileCheckCase::serverGame() const
{
    return serverData() + QStringLiteral("/files/game/");
}

QString FileCheckCase::serverData() const
{
    return root + QStringLiteral("/server");
}

FileCheckCase::Timing FileCheckCase::check(const QString &serverUrl, const QString &gameFolder) const
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(root);
    // The launcher keeps its own files in its folder.
    setLauncherFolders(portableFolders(root));
    Timing timing;
    {
        ScriptedDesktop desktop;
        LocalData data(&desktop);
        updateSettingsLauncher(QStringLiteral("path_to_game"), gameFolder + QStringLiteral("nfsw.exe"));
        QString attributesChecksum;
        QElapsedTimer timer;
        // Created before the timer starts and read after it, so setting up the meter is not part
        // of the measured time.
        StallMeter stall;
        timer.start();
        const bool result = data.FileChecker(serverUrl + QStringLiteral("/files/manifest.bin"),
                                             serverUrl + QStringLiteral("/files/game/"), attributesChecksum);
        timing.seconds = timer.nsecsElapsed() / 1e9;
        timing.longestStallMs = stall.longestStallMs();
        if (!result)
            qFatal("FileChecker failed; see %s/LOG.txt", qPrintable(root));
    }
    QDir::setCurrent(previous);
    return timing;
}

void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
