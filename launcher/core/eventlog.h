#pragma once

#include <QString>

// One line to the debug output and appended to LOG.txt; the file is opened and
// closed on every call so each line is on disk when the call returns. The text goes
// through loggedText first: secrets masked, control characters escaped, cut to length.
// LOG.txt is never written through a symbolic link: the link is replaced by a new file
// (and that is logged), or, when it cannot be removed, the line goes to the debug output only.
void writeLog(QString text);

// Removes LOG.txt, or the symbolic link of that name, at the start of a run; false when
// it exists and cannot be removed.
bool resetLogFile();
