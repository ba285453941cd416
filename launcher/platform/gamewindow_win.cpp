/*
 * Passes each window request straight to the Win32GameWindow functions, converting between Qt and
 * standard strings and between Handle and HWND on the way. The game command has no say in which
 * implementation is made.
 */
#include "gamewindow.h"

#include "gameprocess.h"
#include "win32gamewindow.h"

namespace {

class SystemGameWindow : public GameWindow
{
public:
    bool find(const QString &processName, const QString &windowClass, Handle &window) override
    {
        const HWND found = Win32GameWindow::find(processName.toLocal8Bit().toStdString(), windowClass.toStdWString());
        // The caller's window keeps its old value when nothing is found.
        if (found)
            window = Handle(found);
        return found != nullptr;
    }

    QByteArray title(Handle window, int maxLength) override
    {
        return QByteArray::fromStdString(Win32GameWindow::title(HWND(window), maxLength));
    }

    bool setTitle(Handle window, const QByteArray &title) override
    {
        return Win32GameWindow::setTitle(HWND(window), title.toStdString());
    }
};

} // namespace

std::unique_ptr<GameWindow> GameWindow::of(const GameCommand &)
{
    return std::make_unique<SystemGameWindow>();
}
