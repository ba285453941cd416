#include "eventnesting.h"

namespace {

// Per thread: the network layer's threads deliver their own events through the same object.
thread_local int handlerLevels = 0;

} // namespace

HandlerLevel::HandlerLevel()
{
    ++handlerLevels;
}

HandlerLevel::~HandlerLevel()
{
    --handlerLevels;
}

bool insideAnotherWait()
{
    return handlerLevels > 1;
}

bool EventNestingApplication::notify(QObject *receiver, QEvent *event)
{
    // A window hands the player's input on to the widget under it within the same delivery:
    // the widget's handler is the one that counts.
    if (receiver->isWindowType())
        return QApplication::notify(receiver, event);
    const HandlerLevel level;
    return QApplication::notify(receiver, event);
}
