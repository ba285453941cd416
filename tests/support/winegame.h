#pragma once

#include "fakegameprocess.h"
#include "gameprocess.h"
#include "winesession.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>

class TestFolder;

// The Win32 substitute game as the Linux launcher starts it: through Wine, with the launcher's
// own game command, in the test folder's Wine prefix, a copy of the suite's booted template.
class WineGame
{
public:
    // Makes the prefix; empty text on success, else why the test cannot run.
    QString makePrefix();
    // Copies the game to folder/subfolder/name and starts it there with the four arguments.
    std::unique_ptr<FakeGameProcess> start(const TestFolder &folder, const QString &subfolder, const QString &name,
                                           const QString &title, QProcessEnvironment settings = {});
    // How the last game was started.
    GameCommand command;

private:
    WineSession session;
};

// The title as the game itself reads it with GetWindowTextW, from the file it writes.
QString titleSeenByTheGame(const QString &gameFolder);
