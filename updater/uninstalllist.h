#pragma once

#include <QString>
#include <QStringList>

// "launcherFiles.txt" of an installed copy: the files its uninstaller removes, one relative
// path per line with "\" separators. The installer writes it; each update adds the files it
// brought, so the uninstaller removes exactly the files of the launcher that is there.
namespace UninstallList {
QString path(const QString &launcherFolder);
// Adds the "/"-separated relative paths when the list is there; a portable copy has none.
bool add(const QString &launcherFolder, const QStringList &files, QString *error);
}
