#include "launcherexit.h"

#include <windows.h>
#include <tlhelp32.h>

namespace {

struct ProcessEntry {
    DWORD parent = 0;
    QString program; // empty when the process is not in the snapshot
};

ProcessEntry entryOf(HANDLE snapshot, DWORD pid)
{
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == pid)
            return ProcessEntry{entry.th32ParentProcessID, QString::fromWCharArray(entry.szExeFile)};
    }
    return ProcessEntry();
}

// The program file name of the process that started this one, empty once it has ended.
QString parentProgram(DWORD *parent)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return QString();
    *parent = entryOf(snapshot, GetCurrentProcessId()).parent;
    const QString program = *parent ? entryOf(snapshot, *parent).program : QString();
    CloseHandle(snapshot);
    return program;
}

ULONGLONG creationTime(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

} // namespace

bool waitForLauncherExit(const QString &launcherProgram, int timeoutMs)
{
    DWORD parent = 0;
    if (parentProgram(&parent).compare(launcherProgram, Qt::CaseInsensitive) != 0)
        return true;
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent);
    if (!process)
        return true;
    // The parent's id may already belong to a newer process; only an older one can have started us.
    const ULONGLONG parentCreated = creationTime(process);
    const bool isOurLauncher = parentCreated != 0 && parentCreated <= creationTime(GetCurrentProcess());
    const bool ended = !isOurLauncher || WaitForSingleObject(process, DWORD(timeoutMs)) != WAIT_TIMEOUT;
    CloseHandle(process);
    return ended;
}
