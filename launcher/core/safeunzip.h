#pragma once

#include <QString>

struct SafeUnzipResult {
    // Whose fault a failure was: the archive's (unreadable, damaged or refused: not worth
    // keeping), the disk's room, or the folder's (a file or folder that could not be written).
    enum class Failure { None, Archive, Room, Folder };

    bool ok = false;
    // What went wrong, naming the archive entry where there is one; empty on success.
    QString error;
    Failure failure = Failure::None;
    // Files written; on failure, those this run created are gone again.
    qint64 filesWritten = 0;
    // Bytes the disk lacked for the archive's files, or for the entry that could not be
    // written; 0 for any other failure.
    qint64 spaceShortfall = 0;
};

// Unpacks a zip archive into targetFolder, replacing files of the same name.
// Every entry is checked before anything is written: an archive with a symbolic link,
// device or other special entry, an absolute name, a ".." component or a name that stands
// for the folder itself is refused whole, and so is one whose entries would be written
// through a symbolic link that the folder already holds, or whose directory tells sizes that
// its data cannot hold. So is one whose files, as its own directory tells their sizes, do not
// fit on the disk; and no entry is written past the size its directory tells.
// Each file is written under a short temporary name in its folder and renamed into place
// once complete, so a failure part-way leaves no half-written file and every file not yet
// replaced intact. A failure also removes the files and folders this run created (those not
// there before it); files it replaced keep the archive's version. Modes recorded in the
// archive are narrowed by the umask and never make a file writable for group or others.
// The archive's directory is read entry by entry, twice, never held whole, so memory does not
// grow with the number of entries.
SafeUnzipResult safeUnzip(const QString &archivePath, const QString &targetFolder);
