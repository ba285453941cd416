/*
 * Judges the game by its program kind alone: nothing is run, so progress is not called and detail
 * stays empty.
 */
#include "gamestartcheck.h"

// Windows runs both kinds of Windows program itself.
GameStartCheck checkGameStart(const QString &gamePath, const GameStartProgress &)
{
    GameStartCheck check;
    check.command = gameCommand(gamePath, {});
    switch (check.command.kind) {
    case ProgramKind::WindowsI386:
    case ProgramKind::WindowsX86_64:
        break;
    case ProgramKind::OtherWindowsMachine:
        check.problem = GameStartCheck::UnknownMachine;
        break;
    default:
        check.problem = GameStartCheck::NotAProgram;
        break;
    }
    return check;
}

// There is no prefix to update here, so it succeeds at once and leaves the output text untouched.
bool updateGamePrefix(const GameCommand &, const GameStartProgress &, QString &)
{
    return true;
}
