#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct GameCommand;

// The game's main window as the operating system knows it: found by the name of the
// process that owns it and by its window class; its title read and set as 8-bit text.
// One object serves one game start; a game that Wine runs is looked at inside its prefix.
class GameWindow
{
public:
    // A window handle of the system; 0 is no window.
    using Handle = quintptr;

    // The windows of the game that command starts.
    static std::unique_ptr<GameWindow> of(const GameCommand &command);
    virtual ~GameWindow() = default;

    // The first window of class windowClass owned by a process whose executable is named
    // processName (compared exactly), processes taken in the system's order. Finds nothing
    // when the system cannot be asked (no process list, no display).
    virtual bool find(const QString &processName, const QString &windowClass, Handle &window) = 0;

    // The title as 8-bit text, at most maxLength characters; empty when it cannot be read.
    virtual QByteArray title(Handle window, int maxLength) = 0;

    // False when the window no longer exists or the title cannot be set. Waits for the game
    // a short bounded time at most.
    virtual bool setTitle(Handle window, const QByteArray &title) = 0;

    // False while a request would first wait for the means to ask (a helper still starting).
    virtual bool ready() const { return true; }
};
