#pragma once

#include <QApplication>

// Event handlers on the GUI thread run inside one another: a handler that waits in a nested
// event loop (a request, a download, a message box) lets the next events in while it waits,
// and its wait can end only once they have returned. Work that waits itself must therefore
// not start in there.

// Counts one handler level on the calling thread while it lives: for work that waits
// outside any event, such as the window's start-up.
class HandlerLevel
{
public:
    HandlerLevel();
    ~HandlerLevel();
    HandlerLevel(const HandlerLevel &) = delete;
    HandlerLevel &operator=(const HandlerLevel &) = delete;
};

// True when the caller runs inside the wait of another handler.
bool insideAnotherWait();

// The application object of the window: every event it delivers counts as a handler level.
class EventNestingApplication : public QApplication
{
    Q_OBJECT

public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
};
