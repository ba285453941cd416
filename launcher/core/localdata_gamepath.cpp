/*
 * Settles which game executable the launcher uses. A stored path counts only while the file exists
 * and the game's data folder lies beside it. Otherwise the player is asked again and again until a
 * choice passes, which is then stored, or the picker is cancelled.
 */
#include "localdata.h"

#include "desktop.h"
#include "fileutil.h"
#include "launchersettings.h"
#include "pickerfolder.h"

#include <QFileInfo>

namespace {

const QString gamePathKey = QStringLiteral("path_to_game");

// The game keeps its data in GLOBAL beside the executable.
bool isInGameFolder(const QString &gamePath)
{
    return QFileInfo(directoryOf(gamePath) + QStringLiteral("GLOBAL/")).isDir();
}

} // namespace

bool LocalData::setPathToGame(bool force)
{
    for (;;) {
        const QString stored = getSettingsLauncher(gamePathKey);
        // With force the stored path is not accepted as it stands, yet it still decides where the
        // picker opens.
        if (!force && !stored.isEmpty() && isExistingFile(stored) && isInGameFolder(stored))
            return true;
        showMessage(tr("before_SetPathToGame"));
        const QString chosen = window->chooseExistingFile(tr("set_game_path"), pickerStartFolder(stored),
                                                         QStringLiteral("NFS (nfsw.exe);"));
        if (chosen.isEmpty())
            return false;
        if (isInGameFolder(chosen)) {
            updateSettingsLauncher(gamePathKey, chosen);
            return true;
        }
        showMessage(tr("this_not_the_game_folder"));
    }
}
