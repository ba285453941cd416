#pragma once

#include <QString>

// The launcher quits right after it starts the updater, but its files can stay in use until
// its process has really ended. Waits up to timeoutMs for the process that started this one,
// if that is the launcher program. False only when it is still running after that.
bool waitForLauncherExit(const QString &launcherProgram, int timeoutMs);
