#include "anticheat.h"

#include "eventlog.h"
#include "fileutil.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTime>
#include <QTimer>

namespace {

const int tickIntervalMs = 10000;
const QString attributesFile = QStringLiteral("/GLOBAL/attributes.bin");
const QString processName = QStringLiteral("nfsw.exe");
const QString windowClass = QStringLiteral("GameFrame");
// 255 characters with the terminating zero.
const int titleReadLimit = 254;
const QByteArray titleAlphabet = QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
const int suffixLength = 12;
// A window that shows for a moment is seen too; a look costs a few milliseconds.
const int windowWatchIntervalMs = 250;
const int windowWatchLimit = 60;

QByteArray randomSuffix()
{
    QRandomGenerator generator(quint32(QTime(0, 0).msecsTo(QTime::currentTime())));
    QByteArray suffix;
    for (int i = 0; i < suffixLength; ++i)
        suffix.append(titleAlphabet.at(int(generator.bounded(quint32(titleAlphabet.size())))));
    return suffix;
}

} // namespace

Anticheat::Anticheat()
    : QObject(nullptr)
    , windows(GameWindow::of(GameCommand()))
{
    connect(&windowWatch, &QTimer::timeout, this, &Anticheat::watchForWindow);
}

void Anticheat::startSupervision(const QString &gameFolder, const QString &attributesChecksum, bool checkAttributes,
                                 QProcess *gameProcess, const GameCommand &command)
{
    this->gameFolder = gameFolder;
    this->attributesChecksum = attributesChecksum;
    this->checkAttributes = checkAttributes;
    this->gameProcess = gameProcess;
    // A window of an earlier game is never taken for this one's.
    gameWindow = 0;
    windows = GameWindow::of(command);
    if (supervisionTimer)
        supervisionTimer->stop();
    supervisionTimer = new QTimer(this);
    connect(supervisionTimer, &QTimer::timeout, this, &Anticheat::onChangeNameWindow);
    supervisionTimer->start(tickIntervalMs);
    windowSeen = false;
    windowWatchRounds = 0;
    windowWatch.start(windowWatchIntervalMs);
}

void Anticheat::stopSupervision()
{
    gameTitle = QByteArray();
    if (supervisionTimer)
        supervisionTimer->stop();
    windowWatch.stop();
    // A helper in the game's Wine prefix would keep the prefix's Wine server running.
    windows = GameWindow::of(GameCommand());
}

void Anticheat::onChangeNameWindow()
{
    if (checkAttributes && fileMd5(gameFolder + attributesFile) != attributesChecksum) {
        writeLog(QStringLiteral("Anticheat: alien attributes detected"));
        if (gameProcess)
            gameProcess->kill();
        return;
    }
    if (gameTitle.isEmpty()) {
        if (!findGameWindow()) {
            writeLog(QStringLiteral("error: change name window | not found the game"));
            return;
        }
        gameTitle.append(windows->title(gameWindow, titleReadLimit));
        return;
    }
    if (!windows->setTitle(gameWindow, gameTitle + ' ' + randomSuffix())) {
        // The window went away since it was found: look for it again on the next tick.
        gameTitle = QByteArray();
        writeLog(QStringLiteral("error: change name window | not found the game"));
        return;
    }
    if (supervisionTimer)
        supervisionTimer->stop();
    writeLog(QStringLiteral("change name window | ok"));
}

bool Anticheat::findGameWindow()
{
    gameWindow = 0;
    const bool found = windows->find(processName, windowClass, gameWindow);
    windowSeen = windowSeen || found;
    return found;
}

bool Anticheat::gameWindowSeen() const
{
    return windowSeen;
}

// Only notes that the window is there: finding it for the title stays the ticks' work.
void Anticheat::watchForWindow()
{
    GameWindow::Handle window = 0;
    if (windows->ready() && windows->find(processName, windowClass, window))
        windowSeen = true;
    if (windowSeen || ++windowWatchRounds >= windowWatchLimit)
        windowWatch.stop();
}
