#pragma once

#include <QByteArray>
#include <QString>

// Who may read a saved file. Shared: a replaced file keeps its permissions, a new one gets
// the usual ones (0666 less the umask). OwnerOnly: the file is the user's alone (0600).
enum class SavedFileAccess { Shared, OwnerOnly };

// Puts bytes at path so that a reader sees the old file or the whole new one, never a part:
// written beside it, checked to the last byte, forced to the disk, then renamed over it.
// Empty on success; otherwise why it failed (English, for the log), and the old file and
// its folder are as they were. A link at path is replaced, its target left alone.
QString saveFileAtomically(const QString &path, const QByteArray &bytes,
                           SavedFileAccess access = SavedFileAccess::Shared);
