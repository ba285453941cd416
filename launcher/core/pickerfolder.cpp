#include "pickerfolder.h"

#include "fileutil.h"

#include <QDir>
#include <QFileInfo>

QString pickerStartFolder(const QString &gamePath)
{
    const QString gameFolder = directoryOf(gamePath);
    // A relative one would be read against the current folder, the launcher's.
    if (QDir::isAbsolutePath(gameFolder) && QFileInfo(gameFolder).isDir())
        return gameFolder;
    return QDir::homePath();
}
