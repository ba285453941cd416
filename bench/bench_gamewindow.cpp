// What one supervision request holds the launcher's GUI thread up for: the game's window found,
// its title read and set, through the window helper that stays up in the game's Wine prefix,
// beside the same requests on the X display for a native game, and beside a helper started
// afresh for each request. Needs an X display and Wine; boots a Wine prefix of its own.
// Usage: bench_gamewindow [requests of each kind, default 200]

#include "gameprocess.h"
#include "gamewindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The window is looked up by this program name, which is why main copies the Windows build of the
// game to a file called exactly so.
const QString gameName = QStringLiteral("nfsw.exe");
const QString frameClass = QStringLiteral("GameFrame");

struct Figures {
    double median;
    double slowest;
};

// Runs the request count times and sorts the durations in milliseconds. count must be at least 1,
// since an empty vector has no median or back(); main refuses smaller values. For 200 requests the
// median is ms[100], the 101st shortest.
Figures timed(int count, const std::function<void()> &request)
{
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        request();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void print(const char *what, const Figures &figures)
{
    std::printf("%-52s median %8.2f ms   slowest %8.2f ms\n", what, figures.median, figures.slowest);
}

// Polls until the game has put up its window: 150 attempts with 100 ms pauses, so about 15 s plus
// the time of the lookups themselves. On success the handle is left in window.
bool waitForWindow(GameWindow &windows, GameWindow::Handle &window)
{
    for (int attempt = 0; attempt < 150; ++attempt) {
        if (windows.find(gameName, frameClass, window))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// find, title and setTitle, each timed over count requests.
bool measure(const char *where, GameWindow &windows, int count)
{
    GameWindow::Handle window = 0;
    if (!waitForWindow(windows, window)) {
        std::fprintf(stderr, "%s: the game's window did not show\n", where);
        return false;
    }
    // Numbers the titles, so every setTitle asks for a real change. After 200 requests the title
    // must read "Night Race 200", which the last line checks to show that the timed calls took
    // effect.
    int changes = 0;
    // The string behind qPrintable is a temporary that lives to the end of the full expression, so
    // it is still valid when print runs after all the timed requests.
    print(qPrintable(QStringLiteral("%1: find").arg(where)),
          timed(count, [&] { windows.find(gameName, frameClass, window); }));
    print(qPrintable(QStringLiteral("%1: title").arg(where)), timed(count, [&] { windows.title(window, 254); }));
    print(qPrintable(QStringLiteral("%1: setTitle").arg(where)), timed(count, [&] {
              windows.setTitle(window, "Night Race " + QByteArray::number(++changes));
          }));
    return windows.title(window, 254) == "Night Race " + QByteArray::number(changes);
}

// The caller owns the returned process and hands it to stop(), which kills, reaps and deletes it.
QProcess *startGame(const GameCommand &command, const QString &folder)
{
    auto *game = new QProcess;
    QProcessEnvironment environment = command.environment;
    environment.insert(QStringLiteral("FAKEGAME_TITLE"), QStringLiteral("Night Race"));
    game->setProcessEnvironment(environment);
    game->setWorkingDirectory(folder);
    // Nothing here reads the game's output, and an unread pipe could fill up and block the game.
    game->setStandardOutputFile(QProcess::nullDevice());
    game->setStandardErrorFile(QProcess::nullDevice());
    game->start(command.program, command.arguments);
    game->waitForStarted();
    return game;
}

void stop(QProcess *game)
{
    game->kill();
    game->waitForFinished();
    delete game;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    // toInt() gives 0 for text that is no number, so such an argument also ends in the usage
    // message.
    if (count <= 0 || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "usage: bench_gamewindow [requests, default 200], with an X display\n");
        return 2;
    }
    QTemporaryDir folder;
    // Set before wineboot and the game are started, because both inherit it: the prefix lies in
    // the temporary folder and the user's own is left alone.
    qputenv("WINEPREFIX", QFile::encodeName(folder.filePath(QStringLiteral("prefix"))));
    qputenv("WINEDEBUG", "-all");
    qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
    qputenv("TAVRIX_GAMEWINDOW_HELPER", GAMEWINDOW_HELPER);
    const QStringList arguments{QStringLiteral("VELMORA"), QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("token"),
                                QStringLiteral("1")};

    std::printf("%d requests of each kind\n", count);
    QProcess *native = startGame(gameCommand(QStringLiteral(NATIVE_FAKEGAME), arguments), folder.path());
    // The object returned by of() is a temporary that lasts until measure() returns.
    const bool nativeOk = measure("native game on X11", *GameWindow::of(GameCommand()), count);
    stop(native);

    QElapsedTimer boot;
    boot.start();
    // Booting the prefix is timed by itself, so that its cost does not end up in the figure for
    // the first window found.
    if (QProcess::execute(QStringLiteral("wineboot"), {QStringLiteral("-i")}) != 0) {
        std::fprintf(stderr, "wineboot -i failed\n");
        return 1;
    }
    std::printf("Wine prefix booted in %.1f s\n", boot.elapsed() / 1000.0);
    const QString program = folder.filePath(gameName);
    QFile::copy(QStringLiteral(WIN32_FAKEGAME), program);
    const GameCommand command = gameCommand(program, arguments);
    QProcess *game = startGame(command, folder.path());
    // The block ends the life of the shared window object before the runs that create a new one
    // for each request.
    bool wineOk = false;
    {
        QElapsedTimer first;
        first.start();
        const auto windows = GameWindow::of(command);
        GameWindow::Handle window = 0;
        wineOk = waitForWindow(*windows, window);
        std::printf("%-52s %8.2f ms\n", "game under Wine: helper and game up, window found", first.nsecsElapsed() / 1e6);
        wineOk = wineOk && measure("game under Wine, one helper", *windows, count);
    }
    // Creating a window object per request is slow, so at most 20 are made: 200 asked for gives
    // 20, 5 gives 5.
    print("game under Wine, a helper started for each request: find", timed(std::min(count, 20), [&] {
              GameWindow::Handle window = 0;
              GameWindow::of(command)->find(gameName, frameClass, window);
          }));
    stop(game);
    // Ends what still runs in the prefix before the temporary folder holding it is removed.
    QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    return nativeOk && wineOk ? 0 : 1;
}
