/*
 * Translates a path for the Linux host by asking Wine, and hands it back unchanged elsewhere or
 * when Wine gives no name.
 */
#include "hostpath.h"

#ifdef Q_OS_WIN

#include <QDir>

#include <windows.h>

namespace {

// Wine's own conversion, exported by its kernel32; absent on a real Windows.
using ToUnix = char *(CDECL *)(LPCWSTR);

template <typename Function>
Function wineExport(const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

} // namespace

QString hostPathOf(const QString &path)
{
    const auto toUnix = wineExport<ToUnix>("wine_get_unix_file_name");
    if (!toUnix)
        return path;
    const std::wstring dos = QDir::toNativeSeparators(QDir::cleanPath(path)).toStdWString();
    char *unix = toUnix(dos.c_str());
    if (!unix)
        return path;
    const QString result = QString::fromLocal8Bit(unix);
    // Wine allocates the name on the process heap, so it must go back there and not to free().
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

#else

QString hostPathOf(const QString &path)
{
    return path;
}

#endif
