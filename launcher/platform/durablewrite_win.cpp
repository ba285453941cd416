#include "durablewrite.h"

#include <QDir>

#include <io.h>
#include <windows.h>

bool syncFileToDisk(int descriptor, QString &error)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle))
        return true;
    error = QStringLiteral("Windows error %1").arg(GetLastError());
    return false;
}

namespace {

// A reader, a virus scanner or an indexer that has the old file open stops the replacement
// for as long as it holds it, mostly a moment: a few more tries before giving up.
constexpr int replacementAttempts = 10;
constexpr DWORD pauseBetweenAttemptsMs = 20;

} // namespace

bool renameOver(const QString &from, const QString &to, QString &error)
{
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    DWORD code = ERROR_SUCCESS;
    for (int attempt = 0; attempt < replacementAttempts; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        code = GetLastError();
        if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION)
            break;
        Sleep(pauseBetweenAttemptsMs);
    }
    error = QStringLiteral("Windows error %1").arg(code);
    return false;
}
