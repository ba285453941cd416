#include "gamestartcheck.h"

#include "atomicsave.h"
#include "eventlog.h"
#include "gamewindow_wine.h"
#include "launcherfolders.h"
#include "winechoice_linux.h"
#include "winerun_linux.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QByteArray readyLine = QByteArrayLiteral("tavrix-gamewindow ready ");
// A warm prefix answers in well under a second; a missing one is made by Wine first.
constexpr int probeTimeoutMs = 60 * 1000;
constexpr int prefixWorkTimeoutMs = 10 * 60 * 1000;
// Enough for every Wine build and prefix a player switches between.
constexpr int mostRememberedChecks = 32;

QString rememberedChecksPath()
{
    return launcherFolders().cacheFolder + QStringLiteral("/wine-checked.txt");
}

// The file itself, and for a program its content as an upgrade leaves it.
QByteArray fileIdentity(const QString &path, bool withContent)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QByteArray();
    QByteArray identity = QByteArray::number(qulonglong(status.st_dev)) + ':' + QByteArray::number(qulonglong(status.st_ino));
    if (withContent)
        identity += ':' + QByteArray::number(qlonglong(status.st_size)) + ':' + QByteArray::number(qlonglong(status.st_mtime));
    return identity;
}

// What a successful check depends on: the Wine build (its program file, which an upgrade
// replaces), the prefix (a new one is another folder; Wine rewrites its update stamp when it
// brings the prefix up to date) and the kind of program.
QByteArray checkKey(const GameCommand &command, const QString &helper)
{
    QFile stamp(command.winePrefix + QStringLiteral("/.update-timestamp"));
    const QByteArray stampText = stamp.open(QIODevice::ReadOnly) ? stamp.read(64).trimmed() : QByteArray();
    // Wine writes into the prefix's folder at every run: only the folder itself counts.
    return QFileInfo(command.wineProgram).canonicalFilePath().toUtf8().toHex() + ' '
           + fileIdentity(command.wineProgram, true) + ' ' + command.winePrefix.toUtf8().toHex() + ' '
           + fileIdentity(command.winePrefix, false) + ' ' + stampText.toHex() + ' ' + fileIdentity(helper, true) + ' '
           + programKindName(command.kind).toLatin1();
}

QList<QByteArray> rememberedChecks()
{
    QFile file(rememberedChecksPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024).split('\n');
}

void rememberCheck(const QByteArray &key)
{
    QList<QByteArray> keys = rememberedChecks();
    keys.removeAll(key);
    keys.removeAll(QByteArray());
    keys.append(key);
    while (keys.size() > mostRememberedChecks)
        keys.removeFirst();
    if (!makeLauncherFolders().isEmpty())
        return;
    // Only a speed-up: a check that cannot be remembered runs again at the next PLAY.
    saveFileAtomically(rememberedChecksPath(), keys.join('\n') + '\n');
}

// What Wine said, as the player and the log are shown it.
QString wineWords(const QByteArray &output)
{
    return QString::fromLocal8Bit(output).trimmed();
}

GameStartCheck::Problem probeVerdict(const WineRun &run, ProgramKind kind)
{
    if (run.timedOut)
        return GameStartCheck::WineFailed;
    if (run.exitCode == 0 && run.output.contains(readyLine))
        return GameStartCheck::Ready;
    // A Wine without the loader for the kind gives up after the distribution's hint that its
    // 32-bit part is missing, or without a word of its own under WINEDEBUG=-all.
    if (kind == ProgramKind::WindowsI386 && (run.output.contains("wine32 is missing") || run.exitCode == 0))
        return GameStartCheck::WineLacksKind;
    // Wine cannot load the Windows part of its other half in a prefix made without it.
    if (run.output.contains("could not load kernel32.dll"))
        return GameStartCheck::PrefixStale;
    if (run.output.contains("Bad EXE format"))
        return GameStartCheck::PrefixOtherKind;
    return GameStartCheck::WineFailed;
}

} // namespace

GameStartCheck checkGameStart(const QString &gamePath, const GameStartProgress &progress)
{
    GameStartCheck check;
    check.command = gameCommand(gamePath, {});
    const GameCommand &command = check.command;
    switch (command.kind) {
    case ProgramKind::Native:
        return check;
    case ProgramKind::WindowsI386:
    case ProgramKind::WindowsX86_64:
        break;
    case ProgramKind::OtherWindowsMachine:
        check.problem = GameStartCheck::UnknownMachine;
        return check;
    default:
        check.problem = GameStartCheck::NotAProgram;
        return check;
    }
    if (!command.missingProgram.isEmpty()) {
        check.problem = GameStartCheck::WineMissing;
        check.detail = command.missingProgram;
        return check;
    }

    const QString probe = WineGameWindow::helperPath(command.kind);
    if (!QFileInfo(probe).isFile()) {
        // The launcher's own files are incomplete: the game is started unchecked.
        writeLog(QStringLiteral("NFSW !! Wine is not checked before the start: %1 is missing").arg(probe));
        return check;
    }
    const QByteArray key = checkKey(command, probe);
    if (rememberedChecks().contains(key))
        return check;

    const bool newPrefix = !winePrefixExists(command.winePrefix);
    if (newPrefix) {
        // Wine makes a missing prefix itself, but not the folders above it.
        QDir().mkpath(QFileInfo(command.winePrefix).path());
        progress(GameStartWork::MakingPrefix);
    } else {
        progress(GameStartWork::CheckingWine);
    }
    QElapsedTimer timer;
    timer.start();
    const WineRun run = runWine(command.wineProgram, {probe, QStringLiteral("--probe")}, command.environment,
                                newPrefix ? prefixWorkTimeoutMs : probeTimeoutMs);
    writeLog(QStringLiteral("NFSW ## Wine checked for a %1 game in %2 ms: %3")
                 .arg(programKindName(command.kind))
                 .arg(timer.elapsed())
                 .arg(run.started ? QStringLiteral("code %1").arg(run.exitCode) : run.error));
    if (!run.started) {
        check.problem = GameStartCheck::WineFailed;
        check.detail = run.error;
        return check;
    }
    check.problem = probeVerdict(run, command.kind);
    check.detail = run.timedOut ? QStringLiteral("Wine did not answer within %1 s").arg(probeTimeoutMs / 1000)
                                : wineWords(run.output);
    if (check.problem == GameStartCheck::Ready)
        rememberCheck(checkKey(command, probe));
    return check;
}

bool updateGamePrefix(const GameCommand &command, const GameStartProgress &progress, QString &output)
{
    progress(GameStartWork::UpdatingPrefix);
    // Wine looks at the prefix's stamp only when it starts the prefix's server: the one the
    // failed check left waiting is stopped (nothing else can run in this prefix).
    stopWineServer(command.wineProgram, command.environment);
    // Wine brings a prefix up to date only when its stamp differs from the Wine build's;
    // without the stamp every part is installed again, the missing half with the rest.
    QFile::remove(command.winePrefix + QStringLiteral("/.update-timestamp"));
    const WineRun run = runWine(command.wineProgram, {QStringLiteral("wineboot"), QStringLiteral("-u")},
                                command.environment, prefixWorkTimeoutMs);
    output = run.started ? wineWords(run.output) : run.error;
    return run.started && !run.timedOut && run.exitCode == 0;
}
