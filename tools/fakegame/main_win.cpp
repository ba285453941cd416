// Substitute game program for Windows: a plain Win32 window of class "GameFrame", as the real
// game has, exactly four arguments, an exit code, killable at any time.
//
// Environment:
//   FAKEGAME_ARGUMENTS_FILE  where the arguments are written, one a line, UTF-8
//                            (default: fakegame-arguments.txt in the current directory)
//   FAKEGAME_TITLE_FILE      where the window's title, as GetWindowText returns it inside the
//                            game, is written whenever it changes (default: fakegame-title.txt)
//   FAKEGAME_TITLE           the window title, may be empty (default: "Need for Speed World")
//   FAKEGAME_EXIT_CODE       the exit code (default 0), on close or after FAKEGAME_RUN_MS
//   FAKEGAME_RUN_MS          ends the game by itself after this many milliseconds
//   FAKEGAME_BUSY_MS         answers no window message for this many milliseconds once its
//                            window is shown, as a game loading its data does
//   FAKEGAME_STDERR_MB       writes this many MiB of diagnostic lines to standard error once
//                            its window is shown, as a game under Wine can
//   FAKEGAME_NO_WINDOW       any value: ends at once, before any window, as a game that
//                            cannot start does, after a line on standard error
// Its last words, on standard output, name its exit code and its sign-in token.

#include "noise.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int expectedArguments = 4;
const int wrongArgumentsExit = 2;
const UINT_PTR runTimer = 1;

std::vector<std::wstring> arguments;
std::wstring titleFile;

bool environment(const wchar_t *name, std::wstring &value)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return GetLastError() != ERROR_ENVVAR_NOT_FOUND && (value.clear(), true);
    value.assign(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, &value[0], size));
    return true;
}

std::wstring environmentOr(const wchar_t *name, const wchar_t *fallback)
{
    std::wstring value;
    return environment(name, value) ? value : std::wstring(fallback);
}

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &result[0], size, nullptr, nullptr);
    return result;
}

// Replaces the file with the content, so a reader never sees a half-written one.
void writeWholeFile(const std::wstring &path, const std::string &content)
{
    const std::wstring temporary = path + L".writing";
    FILE *file = _wfopen(temporary.c_str(), L"wb");
    if (!file)
        return;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// A game started without a standard channel has no handle for it: nothing is written then.
void writeAll(HANDLE channel, const char *data, size_t size)
{
    while (channel && channel != INVALID_HANDLE_VALUE && size > 0) {
        DWORD written = 0;
        if (!WriteFile(channel, data, DWORD(size), &written, nullptr) || written == 0)
            return;
        data += written;
        size -= written;
    }
}

void recordTitle(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring title(size_t(length) + 1, L'\0');
    title.resize(size_t(GetWindowTextW(window, &title[0], length + 1)));
    writeWholeFile(titleFile, utf8(title) + "\n");
}

void paint(HWND window)
{
    PAINTSTRUCT paintStruct;
    HDC dc = BeginPaint(window, &paintStruct);
    const std::wstring lines[] = {L"Substitute game program", L"Server: " + arguments[1], L"Account: " + arguments[3]};
    int y = 16;
    for (const std::wstring &line : lines) {
        TextOutW(dc, 16, y, line.c_str(), int(line.size()));
        y += 24;
    }
    EndPaint(window, &paintStruct);
}

LRESULT CALLBACK gameFrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        recordTitle(window);
        return result;
    }
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_TIMER:
        if (wParam == runTimer)
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND createWindow(const wchar_t *className, const std::wstring &title, int width, int height, bool visible)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = gameFrameProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, className, title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, width, height, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (window && visible)
        ShowWindow(window, SW_SHOW);
    return window;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(argv[i]);
    LocalFree(argv);

    std::string recorded;
    for (const std::wstring &argument : arguments)
        recorded += utf8(argument) + "\n";
    writeWholeFile(environmentOr(L"FAKEGAME_ARGUMENTS_FILE", L"fakegame-arguments.txt"), recorded);
    if (int(arguments.size()) != expectedArguments)
        return wrongArgumentsExit;

    titleFile = environmentOr(L"FAKEGAME_TITLE_FILE", L"fakegame-title.txt");
    const int exitCode = std::atoi(utf8(environmentOr(L"FAKEGAME_EXIT_CODE", L"0")).c_str());
    std::wstring runMs;

    if (environment(L"FAKEGAME_NO_WINDOW", runMs)) {
        const std::string complaint = "nfsw.exe: cannot start, no window (code " + std::to_string(exitCode) + ")\n";
        writeAll(GetStdHandle(STD_ERROR_HANDLE), complaint.data(), complaint.size());
        return exitCode;
    }

    // A helper window of another class comes first, as the real game's do: the launcher must
    // pick the game's window by its class, not the first window of the process.
    createWindow(L"GameHelper", L"helper", 200, 80, false);
    HWND window = createWindow(L"GameFrame", environmentOr(L"FAKEGAME_TITLE", L"Need for Speed World"), 480, 160, true);
    if (!window)
        return 3;
    recordTitle(window);
    if (environment(L"FAKEGAME_RUN_MS", runMs))
        SetTimer(window, runTimer, UINT(std::wcstoul(runMs.c_str(), nullptr, 10)), nullptr);
    std::wstring busyMs;
    if (environment(L"FAKEGAME_BUSY_MS", busyMs))
        Sleep(DWORD(std::wcstoul(busyMs.c_str(), nullptr, 10)));
    std::wstring noiseMb;
    if (environment(L"FAKEGAME_STDERR_MB", noiseMb))
        writeNoise(std::wcstol(noiseMb.c_str(), nullptr, 10),
                   [](const char *data, size_t size) { writeAll(GetStdHandle(STD_ERROR_HANDLE), data, size); });

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    const std::string lastWords = "nfsw.exe: ends with code " + std::to_string(exitCode) + " (token " + utf8(arguments[2]) + ")\n";
    writeAll(GetStdHandle(STD_OUTPUT_HANDLE), lastWords.data(), lastWords.size());
    return exitCode;
}
