#include "gamewindow_wine.h"

#include "eventlog.h"
#include "gameprocess.h"
#include "launcherfolders.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace {

const QString helperName = QStringLiteral("tavrix-gamewindow.exe");
const QString helper32Name = QStringLiteral("tavrix-gamewindow32.exe");
// The helper waits at most a second for the game to answer and another for it to take a new
// title; beyond that, Wine itself is stuck, and the tick goes on without the answer.
const int answerTimeoutMs = 2500;
const int stopTimeoutMs = 1000;

} // namespace

WineGameWindow::WineGameWindow(const GameCommand &command)
    : wineProgram(command.wineProgram)
    , helper(helperPath(command.kind))
{
    // The same Wine, prefix and debug channels as the game: window handles are shared only
    // inside one prefix (one Wine server).
    process.setProcessEnvironment(command.environment);
    // Wine's own messages are of no use here and must not pile up.
    process.setStandardErrorFile(QProcess::nullDevice());
    // Started with the game, so it is up by the first tick.
    startHelper();
}

WineGameWindow::~WineGameWindow()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The helper ends at the end of its input; one that does not is killed with the object.
    process.closeWriteChannel();
    process.waitForFinished(stopTimeoutMs);
}

QString WineGameWindow::helperPath(ProgramKind kind)
{
    const QString chosen = qEnvironmentVariable("TAVRIX_GAMEWINDOW_HELPER");
    if (!chosen.isEmpty())
        return chosen;
    return companionProgramPath(kind == ProgramKind::WindowsI386 ? helper32Name : helperName);
}

bool WineGameWindow::ready() const
{
    return process.state() == QProcess::Running;
}

void WineGameWindow::startHelper()
{
    if (!QFileInfo(helper).isFile()) {
        tellOnce(QStringLiteral("the window helper %1 is missing").arg(helper));
        return;
    }
    process.start(wineProgram, {helper});
}

void WineGameWindow::tellOnce(const QString &reason)
{
    if (told.contains(reason))
        return;
    told.insert(reason);
    writeLog(QStringLiteral("Anticheat !! The game's window cannot be looked at under Wine: ") + reason);
}

QList<QByteArray> WineGameWindow::ask(const QByteArray &request)
{
    QDeadlineTimer deadline(answerTimeoutMs);
    if (process.state() == QProcess::Starting && !process.waitForStarted(int(deadline.remainingTime()))
        && process.state() == QProcess::Starting)
        return {};
    if (process.state() == QProcess::NotRunning) {
        if (process.error() == QProcess::FailedToStart)
            tellOnce(QStringLiteral("%1 cannot be started: %2").arg(wineProgram, process.errorString()));
        else if (QFileInfo(helper).isFile())
            tellOnce(QStringLiteral("%1 %2 ended with code %3").arg(wineProgram, helper).arg(process.exitCode()));
        // Started again for the next tick, not waited for in this one.
        startHelper();
        return {};
    }
    const QByteArray id = QByteArray::number(++lastId);
    process.write(id + ' ' + request + '\n');
    process.waitForBytesWritten(int(deadline.remainingTime()));
    for (;;) {
        while (process.canReadLine()) {
            // Answers to requests given up on earlier come first and are passed over.
            QByteArray line = process.readLine();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            const QList<QByteArray> fields = line.split(' ');
            if (fields.first() != id)
                continue;
            if (fields.value(1) == "error")
                tellOnce(QStringLiteral("the window helper refused a request: ")
                         + QString::fromUtf8(fields.mid(2).join(' ')));
            return fields.mid(1);
        }
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    if (process.state() == QProcess::Running)
        tellOnce(QStringLiteral("the window helper gave no answer within %1 ms").arg(answerTimeoutMs));
    return {};
}

bool WineGameWindow::find(const QString &processName, const QString &windowClass, Handle &window)
{
    const QList<QByteArray> answer = ask("find " + processName.toUtf8().toHex() + ' ' + windowClass.toUtf8().toHex());
    bool isNumber = false;
    const Handle found = answer.value(0) == "window" && answer.size() == 2 ? answer.at(1).toULongLong(&isNumber) : 0;
    if (!isNumber || found == 0)
        return false;
    window = found;
    return true;
}

QByteArray WineGameWindow::title(Handle window, int maxLength)
{
    const QList<QByteArray> answer = ask("title " + QByteArray::number(window) + ' ' + QByteArray::number(maxLength));
    if (answer.value(0) != "title" || answer.size() != 2)
        return QByteArray();
    return QByteArray::fromHex(answer.at(1)).left(maxLength);
}

bool WineGameWindow::setTitle(Handle window, const QByteArray &title)
{
    return ask("settitle " + QByteArray::number(window) + ' ' + title.toHex()) == QList<QByteArray>{"ok"};
}
