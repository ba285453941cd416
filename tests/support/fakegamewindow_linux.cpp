#include "fakegameprocess.h"

#include "x11windows.h"

#include <QElapsedTimer>
#include <QTest>

// Waits while the game runs: on a loaded machine a game under Wine can take many seconds to
// make its window, and one that has ended will make none.
uint32_t FakeGameProcess::waitForWindow(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (process.state() == QProcess::Running) {
        const QList<uint32_t> windows = X11Windows::ofProcess(process.processId());
        if (!windows.isEmpty())
            return windows.first();
        if (timer.elapsed() > timeoutMs)
            break;
        QTest::qWait(50);
    }
    return 0;
}
