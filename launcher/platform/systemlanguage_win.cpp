#include "systemlanguage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <windows.h>

namespace {

QString languageOf(LANGID id)
{
    return PRIMARYLANGID(id) == LANG_RUSSIAN ? QStringLiteral("ru") : QStringLiteral("en");
}

bool isSameFolder(const QString &one, const QString &other)
{
    const QString first = QFileInfo(one).canonicalFilePath();
    return !first.isEmpty() && first.compare(QFileInfo(other).canonicalFilePath(), Qt::CaseInsensitive) == 0;
}

// The language the player picked in the installer, when this copy is the installed one;
// 0 for a copy from the zip, or one installed elsewhere.
LANGID installerLanguage()
{
    const QSettings uninstall(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavrix"),
        QSettings::NativeFormat);
    if (!isSameFolder(uninstall.value(QStringLiteral("InstallLocation")).toString(),
                      QCoreApplication::applicationDirPath()))
        return 0;
    bool isNumber = false;
    const uint id = uninstall.value(QStringLiteral("Installer Language")).toUInt(&isNumber);
    return isNumber && id <= 0xFFFF ? LANGID(id) : 0;
}

} // namespace

QString systemLanguage()
{
    const LANGID chosen = installerLanguage();
    return languageOf(chosen ? chosen : GetUserDefaultUILanguage());
}
