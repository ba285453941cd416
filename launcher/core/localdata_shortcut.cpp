/*
 * Passes both folders on unchanged to writeShortcut, which does the work.
 */
#include "localdata.h"

#include "shortcut.h"

void LocalData::createShortcut(const QString &launcherFolder, const QString &targetFolder)
{
    writeShortcut(launcherFolder, targetFolder);
}
