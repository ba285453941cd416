#pragma once

#include "eventnesting.h"
#include "singleinstance.h"

#include <QStringList>

class QLocalServer;
class QLocalSocket;

// The launcher's application object; it also keeps a second launcher of the same user
// from starting, and brings the running one's window to the front for it.
class Application : public EventNestingApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    // False when another launcher of this user runs. From a true result on, later starts
    // are heard and answered.
    bool lock();

    // For a start that found another launcher running: asks that one to show its window and
    // gives what to tell the player (a heading and a line), in the running launcher's
    // language when it answers, else in the system's.
    QStringList askRunningLauncherToShow();

private:
    void answerLaterStart(QLocalSocket *start);
    void bringWindowToFront();

    SingleInstance instanceGuard;
    QLocalServer *laterStarts = nullptr;
};
