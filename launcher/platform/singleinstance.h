#pragma once

#include <QString>

#include <memory>

// The one running launcher of a user. The hold is one the system lets go of when its
// holder ends, however it ends, so a killed launcher never keeps the next start out,
// whatever process ids the next start and the dead holder share.
class SingleInstance
{
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process holds it now; false while another launcher of this user does.
    bool acquire();

    // The local server through which the holder hears from later starts: one per user
    // (and per session on Windows).
    static QString channelName();

private:
    struct Hold;
    std::unique_ptr<Hold> hold;
};

// Lets the process of that id bring its window before the caller's. Windows hands the
// foreground only to a process that the one in front allows.
void allowToTakeForeground(qint64 processId);
