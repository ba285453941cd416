#pragma once

// The game's window through the Win32 calls alone, without Qt: the Windows launcher uses it,
// and so does the helper program that the Linux launcher runs inside the game's Wine prefix.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace Win32GameWindow {

// The first window of class windowClass owned by a process whose executable name, as 8-bit
// text of the system code page, is processName byte for byte; processes in snapshot order.
// 0 when there is none or no process snapshot can be taken.
HWND find(const std::string &processName, const std::wstring &windowClass);

// The title as 8-bit text of the system code page, at most maxLength characters; empty when
// the window has none or no longer exists.
std::string title(HWND window, int maxLength);

// Sets the title only if the game's thread answers within a second, and waits at most another
// second for it to take the text; false when it did not.
bool setTitle(HWND window, const std::string &title);

} // namespace Win32GameWindow
