/*
 * Keeps a bounded tail of a process's merged output while counting the bytes read in all. The
 * ready signal drives read(), which updates both; a count above the tail's size tells wholeLines()
 * that the start was cut, and the log and lastLines() build on its result.
 */
#include "gameoutputtail.h"

#include "eventlog.h"
#include "outputlines.h"

#include <QProcess>

GameOutputTail::GameOutputTail(QProcess *game)
    : QObject(game)
    , game(game)
{
    game->setProcessChannelMode(QProcess::MergedChannels);
    connect(game, &QProcess::readyReadStandardOutput, this, &GameOutputTail::read);
}

void GameOutputTail::read()
{
    const QByteArray chunk = game->readAllStandardOutput();
    written += chunk.size();
    if (chunk.size() >= keptBytes) {
        tail = chunk.right(keptBytes);
        return;
    }
    // Makes room before appending: a tail of 65000 bytes and a chunk of 1000 drop the oldest 464,
    // leaving 65536.
    const int excess = tail.size() + chunk.size() - keptBytes;
    if (excess > 0)
        tail.remove(0, excess);
    tail.append(chunk);
}

QByteArray GameOutputTail::wholeLines() const
{
    // Without a line break indexOf gives -1, so 0 bytes go and the tail stays.
    QByteArray kept = tail;
    // A line cut by the start of the tail is only part of what the game said.
    if (written > tail.size())
        kept.remove(0, kept.indexOf('\n') + 1);
    return kept;
}

QString GameOutputTail::lastLines(int count) const
{
    return lastOutputLines(outputLines(wholeLines()), count);
}

void GameOutputTail::writeToLog() const
{
    if (written == 0) {
        writeLog(QStringLiteral("NFSW ## The game wrote no output."));
        return;
    }
    const QByteArray kept = wholeLines();
    writeLog(QStringLiteral("NFSW ## The game's last output (%1 of the %2 bytes it wrote):")
                 .arg(kept.size())
                 .arg(written));
    writeOutputLines(QStringLiteral("game output"), outputLines(kept));
}
