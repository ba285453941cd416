#pragma once

#include <QString>
#include <QStringList>

// How the game program is started on this system. The game is a Windows program: where
// the system cannot run it itself, Wine does; a native program of that name starts as is.
struct GameCommand {
    QString program;
    QStringList arguments;
};
GameCommand gameCommand(const QString &gamePath, const QStringList &arguments);
