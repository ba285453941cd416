#pragma once

#include <QString>
#include <QStringList>

// What the file check benchmarks share: a server folder under `root` (server/files/game/ with
// pseudo-random files in folders of 100 and an empty nfsw.exe, and server/files/manifest.bin)
// and a timed FileChecker run against the reference server serving it.
struct FileCheckCase
{
    // Makes the server's game folder and its manifest; exits on failure.
    FileCheckCase(const QString &root, int count, qint64 size);

    QString serverGame() const;
    QString serverData() const;

    struct Timing
    {
        double seconds = 0;
        qint64 longestStallMs = 0;
    };
    // Runs FileChecker with `gameFolder` as the player's game folder and root as the launcher's
    // folder (its current directory meanwhile); exits when the check fails.
    Timing check(const QString &serverUrl, const QString &gameFolder) const;

    const QString root;
    QStringList files;
};

// Keeps the launcher's copies of its log lines on the debug channel from burying the figures.
void quietDebug(QtMsgType type, const QMessageLogContext &context, const QString &message);
