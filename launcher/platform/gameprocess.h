#pragma once

#include "windowsprogram.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How the game program is started on this system. The game is a Windows program: where
// the system cannot run it itself, Wine does; a native program of that name starts as is.
struct GameCommand {
    // What the game program is, from its header.
    ProgramKind kind = ProgramKind::Unreadable;
    QString program;
    QStringList arguments;
    // The whole environment the game starts with.
    QProcessEnvironment environment;
    // Under Wine: the Wine program and the prefix the game (and its windows) live in;
    // both empty for a program the system runs itself.
    QString wineProgram;
    QString winePrefix;
    // The program the game needs and this system lacks (e.g. "wine"); when set, the game
    // cannot be started and program is empty.
    QString missingProgram;
};
GameCommand gameCommand(const QString &gamePath, const QStringList &arguments);

// How the game is started on this system, for the usage text; empty where there is nothing to choose.
QString gameStartUsage();

// How a game started with the command ended, in the terms the launcher reacts to.
struct GameExit {
    // The game's exit code as the game set it: Wine hands on only its low 8 bits, and the
    // codes the launcher knows are given back their full Win32 value.
    int code = 0;
    // Set when the system ended the game with a signal ("SIGKILL"); code means nothing then.
    QString signalName;
};
GameExit gameExit(const GameCommand &command, int exitCode, QProcess::ExitStatus status);
