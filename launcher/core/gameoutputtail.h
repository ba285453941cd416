#pragma once

#include <QByteArray>
#include <QObject>

class QProcess;

// Reads what the game writes to its standard output and error as it comes, and keeps only the
// last bytes of it: a game (or Wine) that writes without end never fills the launcher's memory,
// and the staff still get the last words of a game that failed.
class GameOutputTail : public QObject
{
    Q_OBJECT

public:
    static constexpr int keptBytes = 64 * 1024;

    // Joins the game's two channels into one; the game must not have been started yet.
    explicit GameOutputTail(QProcess *game);

    // The kept tail, one log line for each line of it, after a line that says how much
    // the game wrote in all.
    void writeToLog() const;

    // The last lines of the kept tail, for the player; empty when the game wrote nothing.
    QString lastLines(int count) const;

private:
    void read();
    // The kept tail without a first line that its start cut.
    QByteArray wholeLines() const;

    QProcess *game;
    QByteArray tail;
    qint64 written = 0;
};
