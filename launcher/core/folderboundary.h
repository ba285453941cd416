#pragma once

#include <QString>

// The absolute, cleaned path with the symbolic links of its existing part resolved, so
// two spellings of one file give one text. Empty when a link on the way leads nowhere.
QString resolvedLocation(const QString &path);

// True when folder + relativePath stays inside the folder: the relative path is not
// absolute, has no ".." part and no backslash, and no symbolic link leads it out.
bool staysInsideFolder(const QString &folder, const QString &relativePath);
