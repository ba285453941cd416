#include "gameprocess.h"

#include "winechoice_linux.h"
#include "wineprefix_linux.h"

#include <string.h>

namespace {

constexpr int accessViolation = -1073741819;

// Wine hands on the Win32 exit code cut to its low 8 bits. Of the codes the launcher knows,
// 5 is what an access violation (C0000005) arrives as, and 250 is -6.
int win32ExitCode(int wineExitCode)
{
    switch (wineExitCode) {
    case 5:
        return accessViolation;
    case 250:
        return -6;
    default:
        return wineExitCode;
    }
}

QString signalName(int signal)
{
    const char *abbreviation = ::sigabbrev_np(signal);
    return abbreviation ? QStringLiteral("SIG") + QLatin1String(abbreviation)
                        : QStringLiteral("signal %1").arg(signal);
}

} // namespace

GameCommand gameCommand(const QString &gamePath, const QStringList &arguments)
{
    GameCommand command;
    command.kind = programKind(gamePath);
    command.environment = QProcessEnvironment::systemEnvironment();
    if (command.kind != ProgramKind::WindowsI386 && command.kind != ProgramKind::WindowsX86_64) {
        command.program = gamePath;
        command.arguments = arguments;
        return command;
    }
    const QString wine = wineInEffect(command.missingProgram);
    if (wine.isEmpty())
        return command;
    command.program = command.wineProgram = wine;
    command.arguments = QStringList{gamePath} + arguments;
    // The prefix whose settings the launcher edits, whatever Wine would pick by itself.
    command.winePrefix = winePrefix();
    command.environment.insert(QStringLiteral("WINEPREFIX"), command.winePrefix);
    // Wine's error lines (and the distribution's hints) reach the game's output, which the
    // player is shown when the game ends at once; its fixme noise stays out. The player's own
    // choice wins.
    if (!command.environment.contains(QStringLiteral("WINEDEBUG")))
        command.environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("fixme-all"));
    return command;
}

QString gameStartUsage()
{
    return QStringLiteral(
        "The game, a 32-bit Windows program, runs through Wine, with its 32-bit part:\n"
        "  Debian, Ubuntu: sudo dpkg --add-architecture i386 && sudo apt-get update\n"
        "                  sudo apt-get install wine wine32:i386\n"
        "  Fedora:         sudo dnf install wine wine-core.i686\n"
        "  Arch:           enable [multilib] in /etc/pacman.conf, then sudo pacman -Syu wine\n"
        "The Wine build and the prefix are chosen on the launcher settings page (kept in\n"
        "%1):\n"
        "  TAVRIX_WINE  a Wine program (a path or a name on the search path); wins over the choice\n"
        "  WINEPREFIX   the player's usual prefix (default ~/.wine); the game's own is\n"
        "               %2\n"
        "  WINEDEBUG    Wine's diagnostics (default fixme-all: Wine's errors reach LOG.txt)")
        .arg(wineChoiceFilePath(), ownWinePrefix());
}

GameExit gameExit(const GameCommand &command, int exitCode, QProcess::ExitStatus status)
{
    // A crash exit on this system is always a signal, and the exit code is its number.
    if (status == QProcess::CrashExit)
        return {0, signalName(exitCode)};
    return {command.wineProgram.isEmpty() ? exitCode : win32ExitCode(exitCode), QString()};
}
