#include "gamewindow.h"

#include <string>

#include <windows.h>
#include <tlhelp32.h>

namespace {

// The executable name as 8-bit text of the system code page.
QByteArray ansiName(const wchar_t *wide)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return QByteArray();
    QByteArray name(size - 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, name.data(), size, nullptr, nullptr);
    return name;
}

} // namespace

bool GameWindow::find(const QString &processName, const QString &windowClass, Handle &window)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    const QByteArray wanted = processName.toLocal8Bit();
    const std::wstring className = windowClass.toStdWString();
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        if (ansiName(entry.szExeFile) != wanted)
            continue;
        for (HWND candidate = FindWindowExW(nullptr, nullptr, className.c_str(), nullptr); candidate;
             candidate = FindWindowExW(nullptr, candidate, className.c_str(), nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(candidate, &owner);
            if (owner == entry.th32ProcessID) {
                window = Handle(candidate);
                found = true;
                break;
            }
        }
    }
    CloseHandle(snapshot);
    return found;
}

QByteArray GameWindow::title(Handle window, int maxLength)
{
    QByteArray buffer(maxLength + 1, '\0');
    const int length = GetWindowTextA(HWND(window), buffer.data(), maxLength + 1);
    return buffer.left(qMax(0, length));
}

bool GameWindow::setTitle(Handle window, const QByteArray &title)
{
    return SetWindowTextA(HWND(window), title.constData()) != 0;
}
