#pragma once

#include <QString>

// LOG.txt stays small enough for a player to send: once it would pass this size, the lines
// after its first logHeadBytes and before its last logTailBytes are replaced by one line
// telling how many were left out. A long file check writes a line per file, so the head keeps
// how the run began and the tail how it ended.
constexpr qint64 logSizeCap = 4 * 1024 * 1024;
constexpr qint64 logHeadBytes = 1024 * 1024;
constexpr qint64 logTailBytes = 1024 * 1024;

// One line to the debug output and appended to LOG.txt; the file is opened and
// closed on every call so each line is on disk when the call returns. The text goes
// through loggedText first: secrets masked, control characters escaped, cut to length.
// LOG.txt is only ever opened as a regular file: a symbolic link, a FIFO or a device node of
// that name is replaced by a new file (and that is logged); when it cannot be removed, or a
// folder stands there, the line goes to the debug output only.
void writeLog(QString text);

// Starts the log of a run afresh: the previous run's LOG.txt becomes LOG.old.txt (a rename,
// which needs no room on a full disk). Where it cannot be renamed (another program reads it
// on Windows) it is copied there and then emptied; when even the copy fails it is kept and
// the new run's lines follow it. False when LOG.txt cannot be made a file of its own.
bool resetLogFile();
