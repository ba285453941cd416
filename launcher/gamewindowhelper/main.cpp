// tavrix-gamewindow.exe (64-bit) and tavrix-gamewindow32.exe (32-bit): the Linux launcher runs
// the one of the game's kind through Wine inside the game's prefix, where the game's windows are,
// and asks it for them with one request a line on standard input. Each answer is one line on
// standard output that starts with the request's id:
//   <id> find <process name> <window class>  ->  <id> window <handle>      (0: none)
//   <id> title <handle> <max length>         ->  <id> title <title>
//   <id> settitle <handle> <title>           ->  <id> ok | <id> failed
//   anything else                            ->  <id> error <why>          (id "-" if unreadable)
// Names are UTF-8 and titles 8-bit text of the system code page, all written as hexadecimal
// digits, so any byte can pass; handles and lengths are decimal. It ends at the end of its input.
//
// With the argument --probe it reads nothing, writes the one line
// "tavrix-gamewindow ready i386" or "tavrix-gamewindow ready x86_64" (the kind it was built as)
// and exits with 0: that is how the launcher learns whether a Wine build runs programs of that
// kind in a prefix.

#include "win32gamewindow.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

namespace {

#if defined(__x86_64__)
const char builtKind[] = "x86_64";
#elif defined(__i386__)
const char builtKind[] = "i386";
#else
#error "The window helper is built for i386 or x86_64"
#endif

const size_t longestRequest = 4096;
const unsigned long longestTitle = 4096;

std::vector<std::string> fieldsOf(const std::string &line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t blank = line.find(' '); blank != std::string::npos; blank = line.find(' ', start)) {
        fields.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

bool isId(const std::string &text)
{
    return !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string::npos;
}

bool decimal(const std::string &text, unsigned long long limit, unsigned long long &value)
{
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0 && value <= limit;
}

// Handle 0 is no window: Wine would answer for its desktop. A 32-bit helper has no handle
// beyond 32 bits, and cutting one short would name another window.
bool windowHandle(const std::string &text, unsigned long long &value)
{
    return decimal(text, std::numeric_limits<ULONG_PTR>::max(), value) && value != 0;
}

int hexDigit(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

bool fromHex(const std::string &hex, std::string &bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        bytes.push_back(char(high * 16 + low));
    }
    return true;
}

std::string toHex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

std::wstring wideFromUtf8(const std::string &text)
{
    if (text.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), &wide[0], size);
    return wide;
}

// As the Windows launcher compares it: the name in the system code page.
std::string ansiFromWide(const std::wstring &wide)
{
    if (wide.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), &ansi[0], size, nullptr, nullptr);
    return ansi;
}

HWND handleOf(unsigned long long value)
{
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
}

// The answer to one request line, without its id.
std::string answer(const std::vector<std::string> &fields)
{
    const std::string &verb = fields.size() > 1 ? fields[1] : std::string();
    unsigned long long handle = 0;
    if (verb == "find") {
        std::string processName;
        std::string windowClass;
        if (fields.size() != 4 || !fromHex(fields[2], processName) || !fromHex(fields[3], windowClass))
            return "error find needs a process name and a window class in hexadecimal";
        const std::wstring wideName = wideFromUtf8(processName);
        const std::wstring wideClass = wideFromUtf8(windowClass);
        if (wideName.empty() || wideClass.empty())
            return "error find needs a non-empty process name and window class in UTF-8";
        const HWND window = Win32GameWindow::find(ansiFromWide(wideName), wideClass);
        return "window " + std::to_string(static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)));
    }
    if (verb == "title") {
        unsigned long long maxLength = 0;
        if (fields.size() != 4 || !windowHandle(fields[2], handle) || !decimal(fields[3], longestTitle, maxLength))
            return "error title needs a non-zero window handle and a length of at most " + std::to_string(longestTitle);
        return "title " + toHex(Win32GameWindow::title(handleOf(handle), int(maxLength)));
    }
    if (verb == "settitle") {
        std::string title;
        if (fields.size() != 4 || !windowHandle(fields[2], handle) || !fromHex(fields[3], title))
            return "error settitle needs a non-zero window handle and a title in hexadecimal without zero bytes";
        return Win32GameWindow::setTitle(handleOf(handle), title) ? "ok" : "failed";
    }
    return "error unknown request; known are find, title and settitle";
}

void reply(const std::string &id, const std::string &text)
{
    const std::string line = id + ' ' + text + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// One line of input without its line end; false at the end of the input. A line too long is
// read to its end and comes back marked as such.
bool readLine(std::string &line, bool &tooLong)
{
    line.clear();
    tooLong = false;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        if (line.size() < longestRequest)
            line.push_back(char(c));
        else
            tooLong = true;
    }
    return !line.empty() || tooLong;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc > 1 && std::wcscmp(argv[1], L"--probe") == 0) {
        std::printf("tavrix-gamewindow ready %s\n", builtKind);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::string line;
    bool tooLong = false;
    while (readLine(line, tooLong)) {
        const std::vector<std::string> fields = fieldsOf(line);
        const std::string id = isId(fields[0]) ? fields[0] : std::string("-");
        if (tooLong)
            reply(id, "error request longer than " + std::to_string(longestRequest) + " bytes");
        else if (id == "-")
            reply(id, "error a request starts with its id, a decimal number");
        else
            reply(id, answer(fields));
    }
    return 0;
}
