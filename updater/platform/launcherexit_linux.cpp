#include "launcherexit.h"

// A rename replaces a running program's file here, so nothing needs to wait.
bool waitForLauncherExit(const QString &, int)
{
    return true;
}
