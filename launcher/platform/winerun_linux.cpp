/*
 * Runs a Wine program to its end under a deadline and keeps the tail of what it printed. runWine
 * drives a local QProcess by its signals inside a nested event loop, then sums up the result;
 * stopWineServer is a short run of the same kind whose result is dropped.
 */
#include "winerun_linux.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {

// Enough for the lines that tell what went wrong; Wine can say much more.
constexpr int keptOutputBytes = 16 * 1024;
constexpr int serverStopTimeoutMs = 10 * 1000;

} // namespace

WineRun runWine(const QString &wine, const QStringList &arguments, const QProcessEnvironment &environment,
                int timeoutMs)
{
    WineRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A program that reads its input gets end of file at once instead of waiting for a player who
    // cannot answer.
    process.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // Only kills: the finished signal that follows is what ends the loop.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        run.timedOut = true;
        process.kill();
    });
    // With 16000 bytes held and 1000 arriving, the oldest 616 go, leaving 16384.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        run.output.append(process.readAllStandardOutput());
        if (run.output.size() > keptOutputBytes)
            run.output.remove(0, run.output.size() - keptOutputBytes);
    });
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    // A failed start never emits finished, so the loop must be ended here; a crash does emit it.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    process.start(wine, arguments);
    deadline.start(timeoutMs);
    // A start that fails within start() has already called quit() on a loop not yet running, which
    // has no effect; entering exec() then would wait for a signal that never comes.
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();
    run.started = process.error() != QProcess::FailedToStart;
    if (!run.started) {
        run.error = process.errorString();
        return run;
    }
    // The loop also ends when the application quits, with the program still running.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    run.output.append(process.readAllStandardOutput());
    if (run.output.size() > keptOutputBytes)
        run.output.remove(0, run.output.size() - keptOutputBytes);
    // A crashed or killed program has no exit code of its own, so it gives -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

void stopWineServer(const QString &wine, const QProcessEnvironment &environment)
{
    // /opt/wine-a/bin/wine gives /opt/wine-a/bin/wineserver; without an executable there, the bare
    // name is looked up on the search path.
    const QString beside = QFileInfo(wine).dir().filePath(QStringLiteral("wineserver"));
    runWine(QFileInfo(beside).isExecutable() ? beside : QStringLiteral("wineserver"), {QStringLiteral("-k")},
            environment, serverStopTimeoutMs);
}
