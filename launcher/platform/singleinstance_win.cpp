#include "singleinstance.h"

#include <windows.h>

namespace {

QString userName()
{
    wchar_t name[257];
    DWORD size = DWORD(sizeof name / sizeof name[0]);
    if (!GetUserNameW(name, &size))
        return QStringLiteral("user");
    return QString::fromWCharArray(name);
}

} // namespace

// A named mutex in the session's own namespace: the system closes its handle with the
// process and removes it with the last handle, however the process ends.
struct SingleInstance::Hold {
    HANDLE mutex = nullptr;
};

SingleInstance::SingleInstance()
    : hold(std::make_unique<Hold>())
{
}

SingleInstance::~SingleInstance()
{
    if (hold->mutex)
        CloseHandle(hold->mutex);
}

bool SingleInstance::acquire()
{
    if (hold->mutex)
        return true;
    const QString name = QStringLiteral("Local\\Tavrix.instance.") + userName();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(name.utf16()));
    // One that exists already, or one this user may not open, is another launcher's.
    if (!mutex)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    hold->mutex = mutex;
    return true;
}

QString SingleInstance::channelName()
{
    // Pipe names are machine-wide: the session and the user make it this user's own.
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return QStringLiteral("Tavrix.instance.%1.%2").arg(session).arg(userName());
}

void allowToTakeForeground(qint64 processId)
{
    AllowSetForegroundWindow(DWORD(processId));
}
