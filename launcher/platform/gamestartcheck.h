#pragma once

#include "gameprocess.h"

#include <QString>

#include <functional>

// Whether the game can be started at all on this system, found out before PLAY does any other
// work: the program is a Windows program of a known kind and, where Wine runs it, Wine is there
// and runs programs of that kind in the game's prefix.
struct GameStartCheck {
    enum Problem {
        Ready,
        // Not a Windows program (nor one of this system), or unreadable.
        NotAProgram,
        // A Windows program for another processor.
        UnknownMachine,
        WineMissing,
        // This Wine cannot run programs of the game's kind (the 32-bit part is not installed).
        WineLacksKind,
        // The prefix was made before this Wine could run both kinds: it must be brought up to date.
        PrefixStale,
        // The prefix was made for the other kind of program only.
        PrefixOtherKind,
        // Wine failed in a way of its own; detail holds what it said.
        WineFailed,
    };
    Problem problem = Ready;
    GameCommand command;
    // What Wine said, or the program that is missing.
    QString detail;
};

// The steps that can take seconds, for the window to show while it waits.
enum class GameStartWork {
    MakingPrefix,
    CheckingWine,
    UpdatingPrefix,
};
using GameStartProgress = std::function<void(GameStartWork)>;

GameStartCheck checkGameStart(const QString &gamePath, const GameStartProgress &progress);

// Brings the prefix of a PrefixStale check up to date for its Wine; false with what Wine said.
bool updateGamePrefix(const GameCommand &command, const GameStartProgress &progress, QString &output);
