#pragma once

#include <QString>

// Moves from over to in one step: a reader of `to` sees the old file or the new one, never
// a mix, even if the process is killed meanwhile. Both must be on the same file system.
bool replaceFile(const QString &from, const QString &to, QString *error);
