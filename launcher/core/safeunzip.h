#pragma once

#include <QString>
#include <QStringList>

struct SafeUnzipResult {
    bool ok = false;
    // What went wrong, naming the archive entry where there is one; empty on success.
    QString error;
    // Paths of the files written, in archive order.
    QStringList files;
};

// Unpacks a zip archive into targetFolder, replacing files of the same name.
// Every entry is checked before anything is written: an archive with a symbolic link,
// device or other special entry, an absolute name or a ".." component is refused whole.
// Each file is written under its name followed by ".unpacking" and renamed into place once
// complete, so a failure part-way leaves no half-written file and every file not yet
// replaced intact. Files already replaced stay replaced.
SafeUnzipResult safeUnzip(const QString &archivePath, const QString &targetFolder);
