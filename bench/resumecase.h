#pragma once

#include <QtGlobal>

// The resume case of the base game download: the launcher installs an archive of about
// archiveBytes from the reference server, which cuts the download half way; the next
// installation goes on from there. Prints the bytes the server sent in all, the looks at the
// archive's directory included, against the archive's size. Needs the application object;
// false when the game did not arrive whole.
bool runResumeCase(qint64 archiveBytes);
