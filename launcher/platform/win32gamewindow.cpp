#include "win32gamewindow.h"

#include <tlhelp32.h>

#include <algorithm>

namespace {

// How long a call waits for the game's window to answer.
const UINT answerTimeoutMs = 1000;

// The executable name as 8-bit text of the system code page.
std::string ansiName(const wchar_t *wide)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string name(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &name[0], size, nullptr, nullptr);
    name.resize(size_t(size - 1));
    return name;
}

HWND windowOwnedBy(DWORD processId, const std::wstring &windowClass)
{
    for (HWND candidate = FindWindowExW(nullptr, nullptr, windowClass.c_str(), nullptr); candidate;
         candidate = FindWindowExW(nullptr, candidate, windowClass.c_str(), nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(candidate, &owner);
        if (owner == processId)
            return candidate;
    }
    return nullptr;
}

} // namespace

HWND Win32GameWindow::find(const std::string &processName, const std::wstring &windowClass)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return nullptr;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    HWND found = nullptr;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        if (ansiName(entry.szExeFile) == processName)
            found = windowOwnedBy(entry.th32ProcessID, windowClass);
    }
    CloseHandle(snapshot);
    return found;
}

std::string Win32GameWindow::title(HWND window, int maxLength)
{
    if (maxLength <= 0)
        return std::string();
    std::string buffer(size_t(maxLength) + 1, '\0');
    const int length = GetWindowTextA(window, &buffer[0], maxLength + 1);
    buffer.resize(size_t(std::max(0, std::min(length, maxLength))));
    return buffer;
}

bool Win32GameWindow::setTitle(HWND window, const std::string &title)
{
    // The game's own thread takes the text, and it answers no message while it loads:
    // SetWindowTextA would freeze the caller until it does. So the text goes only to a game
    // that has just answered, and a busy one is tried again later. A text given up on may
    // still reach the game afterwards, and would then be read back as the game's own title.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, answerTimeoutMs, &result))
        return false;
    return SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()), SMTO_NORMAL,
                               answerTimeoutMs, &result)
           && result == TRUE;
}
