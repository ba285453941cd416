#pragma once

#include <QByteArray>
#include <QtGlobal>

// What a zip archive's central directory tells before the archive itself has been fetched:
// its end records sit in the archive's last bytes and point to the directory.
struct ZipDirectoryPlace {
    qint64 offset = -1;
    qint64 size = 0;
    qint64 entries = 0;

    bool isValid() const { return offset >= 0; }
};

// Reads the end records (zip64 ones included) from `tail`, the archive's bytes from offset
// tailOffset to its end; invalid when they are not there or make no sense.
ZipDirectoryPlace locateZipDirectory(const QByteArray &tail, qint64 tailOffset);

// The room the directory's files take once unpacked, each counted in whole 4 KiB blocks as a
// disk stores it; -1 when the directory is damaged.
qint64 unpackedSizeOf(const QByteArray &directory, qint64 entries);
