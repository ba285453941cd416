#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// The substitute game started as the launcher starts the game: four arguments, the
// environment of a player's session, its output kept in files of the given folder.
class FakeGameProcess
{
public:
    // settings: FAKEGAME_* variables for this run.
    FakeGameProcess(const QString &program, const QString &folder, const QProcessEnvironment &settings = {},
                    const QStringList &arguments = standardArguments());
    ~FakeGameProcess();

    static QStringList standardArguments();
    // Polls for the game's visible window while the game runs; 0 when it ended first or none
    // came in timeoutMs, a bound that only a game that hangs meets.
    uint32_t waitForWindow(int timeoutMs = 120000);
    void kill();
    // What the game printed, with its state, for failure messages.
    QByteArray report() const;

    QProcess process;

private:
    QString outputPath;
};
