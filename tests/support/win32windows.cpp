#include "win32windows.h"

#include <tlhelp32.h>

#include <string>

namespace {

struct Search {
    DWORD processId;
    QList<HWND> windows;
};

BOOL CALLBACK collect(HWND window, LPARAM parameter)
{
    auto *search = reinterpret_cast<Search *>(parameter);
    if (Win32Windows::ownerOf(window) == search->processId)
        search->windows.append(window);
    return TRUE;
}

HWND ofClass(DWORD processId, const QString &className, bool visible)
{
    for (HWND window : Win32Windows::ofProcess(processId)) {
        if (bool(IsWindowVisible(window)) == visible && Win32Windows::classOf(window) == className)
            return window;
    }
    return nullptr;
}

} // namespace

QList<HWND> Win32Windows::ofProcess(DWORD processId)
{
    Search search{processId, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

HWND Win32Windows::visibleOfClass(DWORD processId, const QString &className)
{
    return ofClass(processId, className, true);
}

HWND Win32Windows::hiddenOfClass(DWORD processId, const QString &className)
{
    return ofClass(processId, className, false);
}

DWORD Win32Windows::ownerOf(HWND window)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner;
}

QString Win32Windows::classOf(HWND window)
{
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return QString::fromWCharArray(name, qMax(0, length));
}

QList<QPair<DWORD, QString>> Win32Windows::processSnapshot()
{
    QList<QPair<DWORD, QString>> processes;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return processes;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        processes.append({entry.th32ProcessID, QString::fromWCharArray(entry.szExeFile)});
    CloseHandle(snapshot);
    return processes;
}
