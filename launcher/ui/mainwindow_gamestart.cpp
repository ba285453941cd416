/*
 * Decides whether the game may be started, and tells the player and the log why not.
 * gameCanStart() runs checkGameStart(), offers to update a stale Wine prefix, checks once more
 * after the update, and turns the last result into true or into a log entry with a message. While
 * the checks and the update run, they report through showGameStartWork(), whose status text is
 * cleared once they end. The log gets Wine's output through logWineWords(), the message boxes only
 * its last lines.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "eventlog.h"
#include "gamestartcheck.h"
#include "localdata.h"
#include "outputlines.h"

namespace {

// The lines of Wine's words a box has room for; LOG.txt gets them all.
constexpr int shownWineLines = 12;

QString lastLines(const QString &words)
{
    return lastOutputLines(outputLines(words), shownWineLines);
}

void logWineWords(const QString &words)
{
    writeOutputLines(QStringLiteral("wine output"), outputLines(words));
}

} // namespace

// There is no default case, so a compiler can warn when a new kind of work has no text. Such a
// value would leave the earlier text standing and still start the bar.
void MainWindow::showGameStartWork(GameStartWork work)
{
    switch (work) {
    case GameStartWork::MakingPrefix:
        setLaunchStatus(tr("wine_prefix_making"));
        break;
    case GameStartWork::CheckingWine:
        setLaunchStatus(tr("wine_checking"));
        break;
    case GameStartWork::UpdatingPrefix:
        setLaunchStatus(tr("wine_prefix_updating"));
        break;
    }
    // Wine tells nothing of how far it is: the bar only shows that the launcher works.
    showLaunchProgress(0, 0);
}

// Only Ready gives true. A false needs no further message from the caller: the player has been
// told the reason or has just declined the update.
bool MainWindow::gameCanStart(const QString &gamePath)
{
    // One callback serves both checks and the update. It captures this, so it must not be kept
    // beyond the life of the window.
    const GameStartProgress progress = [this](GameStartWork work) { showGameStartWork(work); };
    GameStartCheck check = checkGameStart(gamePath, progress);
    // Whatever the check needs of the player next, it has ended.
    setLaunchStatus(QString());
    // A copy, since check is replaced after an update while the messages below still name this
    // prefix.
    const QString prefix = check.command.winePrefix;
    if (check.problem == GameStartCheck::PrefixStale) {
        writeLog(QStringLiteral("NFSW !! The Wine prefix '%1' cannot run programs with this Wine: it was made "
                                "before this Wine could run both 32- and 64-bit programs")
                     .arg(prefix));
        logWineWords(check.detail);
        // A "no" ends the start without another box, and the prefix is not touched.
        if (!localData->askYesNo(tr("wine_prefix_stale").arg(prefix))) {
            writeLog(QStringLiteral("NFSW ## The Wine prefix is left as it is"));
            return false;
        }
        QString output;
        if (!updateGamePrefix(check.command, progress, output)) {
            writeLog(QStringLiteral("NFSW !! The Wine prefix '%1' could not be brought up to date").arg(prefix));
            logWineWords(output);
            setLaunchStatus(QString());
            // arg() with two arguments fills both places in one pass, so a "%1" within the path or
            // Wine's words stays plain text. Chained calls could take it for a place to fill.
            localData->showMessage(tr("wine_prefix_update_failed").arg(prefix, lastLines(output)));
            return false;
        }
        writeLog(QStringLiteral("NFSW ## The Wine prefix '%1' is up to date").arg(prefix));
        // The first result is out of date after the update, so the switch below has to judge a new
        // one. The offer is not repeated: a prefix that is still stale ends in the PrefixStale
        // case, which keeps this from going round in a loop.
        check = checkGameStart(gamePath, progress);
        setLaunchStatus(QString());
    }

    const QString kind = programKindName(check.command.kind);
    switch (check.problem) {
    case GameStartCheck::Ready:
        return true;
    case GameStartCheck::NotAProgram:
        writeLog(QStringLiteral("NFSW !! The game program is not a Windows program: ") + gamePath);
        localData->showMessage(tr("game_not_windows_program").arg(gamePath));
        return false;
    case GameStartCheck::UnknownMachine:
        writeLog(QStringLiteral("NFSW !! The game program is a Windows program for another processor: ") + gamePath);
        localData->showMessage(tr("game_unknown_machine").arg(gamePath));
        return false;
    case GameStartCheck::WineMissing:
        writeLog(QStringLiteral("NFSW !! The game is a Windows program and Wine was not found: ") + check.detail
                 + QStringLiteral(" (Debian package: wine)"));
        localData->showMessage(tr("wine_not_found").arg(check.detail));
        return false;
    case GameStartCheck::WineLacksKind:
        writeLog(QStringLiteral("NFSW !! %1 cannot run 32-bit programs: Wine's 32-bit part is missing (Debian and "
                                "Ubuntu: dpkg --add-architecture i386; apt-get update; apt-get install wine32:i386. "
                                "Fedora: dnf install wine-core.i686. Arch: enable multilib, pacman -Syu wine)")
                     .arg(check.command.wineProgram));
        logWineWords(check.detail);
        localData->showMessage(tr("wine_lacks_32bit").arg(check.command.wineProgram));
        return false;
    // Reached only after an update that reported success, because a first stale result either
    // returned above or was checked again.
    case GameStartCheck::PrefixStale:
        writeLog(QStringLiteral("NFSW !! The Wine prefix '%1' still cannot run programs after its update").arg(prefix));
        logWineWords(check.detail);
        localData->showMessage(tr("wine_prefix_update_failed").arg(prefix, lastLines(check.detail)));
        return false;
    case GameStartCheck::PrefixOtherKind:
        writeLog(QStringLiteral("NFSW !! The Wine prefix '%1' is made for other programs than this %2 game")
                     .arg(prefix, kind));
        logWineWords(check.detail);
        localData->showMessage(tr("wine_prefix_other_kind").arg(prefix, kind));
        return false;
    case GameStartCheck::WineFailed:
        writeLog(QStringLiteral("NFSW !! %1 cannot start a %2 program in the prefix '%3'")
                     .arg(check.command.wineProgram, kind, prefix));
        logWineWords(check.detail);
        localData->showMessage(
            tr("wine_failed").arg(check.command.wineProgram, prefix, lastLines(check.detail)));
        return false;
    }
    // A problem without a case above also counts as a reason not to start.
    return false;
}
