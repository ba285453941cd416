#pragma once

#include "eventnesting.h"

#include <QLockFile>

#include <memory>

// The launcher's application object; it also keeps a second launcher of the same user
// from starting.
class Application : public EventNestingApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    // False when another launcher of this user runs.
    bool lock();

private:
    // A lock file, not shared memory: the system drops it with its holder, even after
    // a crash, so a killed launcher never blocks the next start.
    std::unique_ptr<QLockFile> instanceGuard;
};
