#pragma once

#include "launcherreplacement.h"

#include <functional>

// Stops a replacement at its change number `at` (counted from 1) by throwing from its hook:
// install() or recover() ends there at once with nothing cleaned up, as a kill at that point
// would. True when it stopped; false when it ran to its end first. *changes gets the number
// of changes it made; onChange, if given, runs at each change with its number first.
template <typename Run>
bool stopAtChange(LauncherReplacement &replacement, int at, Run run, int *changes = nullptr,
                  const std::function<void(int)> &onChange = {})
{
    struct Stopped {
    };
    int count = 0;
    replacement.afterEachChange = [&] {
        ++count;
        if (onChange)
            onChange(count);
        if (count == at)
            throw Stopped();
    };
    bool stopped = false;
    try {
        run();
    } catch (const Stopped &) {
        stopped = true;
    }
    replacement.afterEachChange = nullptr;
    if (changes)
        *changes = count;
    return stopped;
}
