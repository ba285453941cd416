#include "gamewindow.h"

#include <string>

#include <windows.h>
#include <tlhelp32.h>

namespace {

// How long a tick waits for the game's window to answer.
const UINT answerTimeoutMs = 1000;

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
    // The game's own thread takes the text, and it answers no message while it loads:
    // SetWindowTextA would freeze the launcher until it does. So the text goes only to a game
    // that has just answered, and a busy one is tried again later. A text given up on may
    // still reach the game afterwards, and would then be read back as the game's own title.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(HWND(window), WM_NULL, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, answerTimeoutMs, &result))
        return false;
    return SendMessageTimeoutA(HWND(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.constData()), SMTO_NORMAL,
                               answerTimeoutMs, &result)
           && result == TRUE;
}
