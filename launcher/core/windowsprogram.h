#pragma once

#include <QString>

// What kind of program a file is, read from its header: the game must be a Windows program of
// a kind that the system (or Wine) can run.
enum class ProgramKind {
    Unreadable,
    // Neither a Windows program nor a program of this system: a text, a damaged download.
    NotAProgram,
    // Begins like a Windows program, but has no valid PE header (a DOS program, a cut file).
    NotAWindowsProgram,
    // A Windows program for a processor the launcher does not know how to run.
    OtherWindowsMachine,
    WindowsI386,
    WindowsX86_64,
    // A program of this system itself (ELF, or a script), started as it is.
    Native,
};

ProgramKind programKind(const QString &path);

// "32-bit" or "64-bit" for the two Windows kinds.
QString programKindName(ProgramKind kind);
