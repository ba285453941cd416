#include "gameprocess.h"

GameCommand gameCommand(const QString &gamePath, const QStringList &arguments)
{
    GameCommand command;
    command.kind = programKind(gamePath);
    command.program = gamePath;
    command.arguments = arguments;
    command.environment = QProcessEnvironment::systemEnvironment();
    return command;
}

QString gameStartUsage()
{
    return QString();
}

// Windows reports the game's own 32-bit code, also for a killed game (the kill code).
GameExit gameExit(const GameCommand &, int exitCode, QProcess::ExitStatus)
{
    return {exitCode, QString()};
}
