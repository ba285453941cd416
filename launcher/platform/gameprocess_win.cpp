#include "gameprocess.h"

GameCommand gameCommand(const QString &gamePath, const QStringList &arguments)
{
    return {gamePath, arguments};
}
