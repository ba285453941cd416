/*
 * Runs the substitute game as a child process that keeps its files in one folder. The constructor
 * builds the environment, starts the program and waits for the start to succeed or fail; the
 * destructor ends a game that still runs. report() takes the output from the file and not from the
 * process, so it also works while the game runs.
 */
#include "fakegameprocess.h"

#include "testfolder.h"

#include <QDir>
#include <QFile>

FakeGameProcess::FakeGameProcess(const QString &program, const QString &folder, const QProcessEnvironment &settings,
                                 const QStringList &arguments)
    : outputPath(folder + QStringLiteral("/fakegame-output.txt"))
{
    QProcessEnvironment environment = programEnvironment();
    environment.insert(QStringLiteral("FAKEGAME_ARGUMENTS_FILE"),
                       QDir::toNativeSeparators(folder + QStringLiteral("/fakegame-arguments.txt")));
    // Only the Win32 game writes it: its title as the game itself reads it.
    environment.insert(QStringLiteral("FAKEGAME_TITLE_FILE"),
                       QDir::toNativeSeparators(folder + QStringLiteral("/fakegame-title.txt")));
    // Put in last, so a test's own value replaces a default of the same name.
    for (const QString &key : settings.keys())
        environment.insert(key, settings.value(key));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    // Appending lets both streams share one file without overwriting each other, and keeps what an
    // earlier run in this folder printed.
    process.setStandardOutputFile(outputPath, QIODevice::Append);
    process.setStandardErrorFile(outputPath, QIODevice::Append);
    process.start(program, arguments);
    process.waitForStarted();
}

FakeGameProcess::~FakeGameProcess()
{
    kill();
}

QStringList FakeGameProcess::standardArguments()
{
    return {QStringLiteral("VELMORA"), QStringLiteral("http://127.0.0.1:9/quillan-race-core/Engine.svc"),
            QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("1001")};
}

QByteArray FakeGameProcess::report() const
{
    QFile output(outputPath);
    output.open(QIODevice::ReadOnly);
    return "game state " + QByteArray::number(process.state()) + ", exit code " + QByteArray::number(process.exitCode())
           + ", output: " + output.readAll();
}

void FakeGameProcess::kill()
{
    // Does nothing once the game has ended. The wait collects the exit, so the QProcess is not
    // destroyed with its child still running.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}
