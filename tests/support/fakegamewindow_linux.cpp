#include "fakegameprocess.h"

#include "x11windows.h"

uint32_t FakeGameProcess::waitForWindow(int timeoutMs)
{
    if (!X11Windows::waitForWindow(process.processId(), timeoutMs))
        return 0;
    return X11Windows::ofProcess(process.processId()).value(0);
}
