#pragma once

#include <QString>

// Relative to the current directory, which is the launcher's folder.
extern const QString logPath;

// One line to the debug output and appended to LOG.txt; the file is opened and
// closed on every call so each line is on disk when the call returns.
void writeLog(QString text);
