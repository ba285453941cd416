#include "installedentry.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace {

const wchar_t uninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavrix";

QString readString(HKEY key, const wchar_t *name)
{
    wchar_t value[MAX_PATH * 2] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(value), &size) != ERROR_SUCCESS
        || type != REG_SZ)
        return QString();
    return QString::fromWCharArray(value);
}

QString comparable(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toLower();
}

} // namespace

void recordInstalledVersion(const QString &launcherFolder, const QString &version)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, uninstallKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    // Another copy of the launcher may be the installed one.
    const QString installed = readString(key, L"InstallLocation");
    if (!installed.isEmpty() && comparable(installed) == comparable(launcherFolder)) {
        const std::wstring text = version.toStdWString();
        const LONG written = RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                            DWORD((text.size() + 1) * sizeof(wchar_t)));
        if (written == ERROR_SUCCESS)
            qInfo().noquote() << "Updater: the uninstall entry now names version" << version;
        else
            qWarning() << "Updater: the uninstall entry's version could not be set, Windows error" << written;
    }
    RegCloseKey(key);
}
