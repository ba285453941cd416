#pragma once

#include "gameprocess.h"
#include "gamewindow.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QProcess;

// Watches a running game from a timer: kills it when its attribute file differs from the
// server's, and gives its main window a new title once it has found it.
class Anticheat : public QObject
{
    Q_OBJECT

public:
    Anticheat();

    // command: how the game was started, which tells where its windows are (under Wine, in
    // its prefix); by default a game the system runs itself.
    void startSupervision(const QString &gameFolder, const QString &attributesChecksum, bool checkAttributes,
                          QProcess *gameProcess, const GameCommand &command = GameCommand());
    void stopSupervision();
    bool findGameWindow();
    // Whether the game's window has been seen since the latest start: a game that ends before
    // that failed to start in the first place.
    bool gameWindowSeen() const;

public slots:
    void onChangeNameWindow();

private:
    void watchForWindow();

    QString gameFolder;
    QString attributesChecksum;
    bool checkAttributes = false;
    QTimer *supervisionTimer = nullptr;
    // Looks for the window often in the first seconds, before the first tick does; not a child,
    // so the supervisor's children stay the ticks' timers.
    QTimer windowWatch;
    int windowWatchRounds = 0;
    bool windowSeen = false;
    GameWindow::Handle gameWindow = 0;
    QByteArray gameTitle;
    // The main window owns the process; a deleted one is simply no longer killed.
    QPointer<QProcess> gameProcess;
    // Where the game's windows are looked at: the system's own between games.
    std::unique_ptr<GameWindow> windows;
};
