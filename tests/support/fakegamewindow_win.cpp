#include "fakegameprocess.h"

#include "win32windows.h"

#include <QElapsedTimer>
#include <QtTest>

// The Win32 substitute game: its visible window is the one of class "GameFrame".
uint32_t FakeGameProcess::waitForWindow(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (process.state() == QProcess::Running) {
        const HWND window = Win32Windows::visibleOfClass(DWORD(process.processId()), QStringLiteral("GameFrame"));
        if (window)
            return Win32Windows::toId(window);
        if (timer.elapsed() > timeoutMs)
            break;
        QTest::qWait(50);
    }
    return 0;
}
