/*
 * Asks Windows for the primary monitor's work area and DPI, the size of a main window's frame and
 * the process's DPI awareness, and returns them in one StartScreen. The awareness is read before
 * anything else, and the monitor's DPI is then handed to the frame calculation, so that both speak
 * of the same scale. Calls that older Windows versions lack are looked up by name, with older
 * calls to fall back on.
 */
#include "startscreen.h"

#include <windows.h>

namespace {

// Windows 8.1 and 10 calls, looked up so that the program still starts where they are missing.
template<typename Function>
Function systemFunction(const wchar_t *library, const char *name)
{
    // The library is never freed, so the returned pointer stays valid; null means the library or
    // the function is missing, and callers test for it.
    HMODULE module = LoadLibraryW(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name))) : nullptr;
}

constexpr int monitorEffectiveDpi = 0; // MDT_EFFECTIVE_DPI

double monitorDpi(HMONITOR monitor)
{
    using GetDpiForMonitor = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    const auto getDpi = systemFunction<GetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0;
    UINT y = 0;
    if (getDpi && SUCCEEDED(getDpi(monitor, monitorEffectiveDpi, &x, &y)) && y > 0)
        return y;
    // Where the per-monitor call is missing or fails, the density of the whole screen stands in.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// The frame a main window gets at this DPI.
RECT frameAround(UINT dpi)
{
    // Around an empty rectangle the call gives the borders alone: with left -8 and right 8, the
    // frame adds 8 - (-8) = 16 pixels of width.
    RECT frame{0, 0, 0, 0};
    using AdjustForDpi = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);
    const auto adjust = systemFunction<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!adjust || !adjust(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi))
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return frame;
}

QString awareness()
{
    using ThreadContext = HANDLE(WINAPI *)();
    using AwarenessOf = int(WINAPI *)(HANDLE);
    using ContextsEqual = BOOL(WINAPI *)(HANDLE, HANDLE);
    const auto threadContext = systemFunction<ThreadContext>(L"user32.dll", "GetThreadDpiAwarenessContext");
    const auto awarenessOf = systemFunction<AwarenessOf>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
    const auto equal = systemFunction<ContextsEqual>(L"user32.dll", "AreDpiAwarenessContextsEqual");
    if (threadContext && awarenessOf) {
        const HANDLE context = threadContext();
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        if (equal && equal(context, reinterpret_cast<HANDLE>(-4)))
            return QStringLiteral("per-monitor v2");
        // Both per-monitor versions give 2 here, so version 2 has to be recognised before this
        // switch.
        switch (awarenessOf(context)) {
        case 0:
            return QStringLiteral("unaware");
        case 1:
            return QStringLiteral("system");
        case 2:
            return QStringLiteral("per-monitor");
        default:
            return QStringLiteral("unknown");
        }
    }
    // This older call answers only yes or no, so per-monitor awareness cannot be told from system
    // awareness here.
    return IsProcessDPIAware() ? QStringLiteral("system") : QStringLiteral("unaware");
}

} // namespace

StartScreen startScreen()
{
    StartScreen result;
    // Must come first: Qt later asks for per-monitor awareness itself, over what the manifest set.
    result.dpiAwareness = awareness();
    // A window without a place of its own opens on the primary monitor.
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // On failure the area stays empty and dpiSet false, but the awareness is already filled in.
    if (!GetMonitorInfoW(monitor, &info))
        return result;
    const RECT &work = info.rcWork;
    result.available = QRect(work.left, work.top, work.right - work.left, work.bottom - work.top);
    result.dpi = monitorDpi(monitor);
    result.dpiSet = true;
    const RECT frame = frameAround(UINT(result.dpi));
    result.frameWidth = int(frame.right - frame.left);
    result.frameHeight = int(frame.bottom - frame.top);
    return result;
}
