#pragma once

#include <QString>
#include <QStringList>

struct SafeUnzipResult {
    bool ok = false;
    // What went wrong, naming the archive entry where there is one; empty on success.
    QString error;
    // Paths of the files written, in archive order.
    QStringList files;
    // Bytes the disk lacked for the entry that could not be written; 0 for any other failure.
    qint64 spaceShortfall = 0;
};

// Unpacks a zip archive into targetFolder, replacing files of the same name.
// Every entry is checked before anything is written: an archive with a symbolic link,
// device or other special entry, an absolute name, a ".." component or a name that stands
// for the folder itself is refused whole, and so is one whose entries would be written
// through a symbolic link that the folder already holds.
// Each file is written under a short temporary name in its folder and renamed into place
// once complete, so a failure part-way leaves no half-written file and every file not yet
// replaced intact. Files already replaced stay replaced. Modes recorded in the archive are
// narrowed by the umask and never make a file writable for group or others.
SafeUnzipResult safeUnzip(const QString &archivePath, const QString &targetFolder);
