#include "gameprocess.h"

#include <QFile>

namespace {

// Windows programs begin with the letters MZ.
bool isWindowsProgram(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

} // namespace

GameCommand gameCommand(const QString &gamePath, const QStringList &arguments)
{
    if (isWindowsProgram(gamePath))
        return {QStringLiteral("wine"), QStringList{gamePath} + arguments};
    return {gamePath, arguments};
}
