#pragma once

#include <QByteArray>
#include <QFile>

#include <quazipfileinfo.h>

class QTextCodec;

// Reads an archive's central directory entry by entry, straight from its file, in the order
// QuaZip walks it. Memory stays the same whatever the entry count: QuaZip's own
// getCurrentFileInfo() keeps every name it has read, and the lower-level call that does not
// is not exported by every build of the library.
class ZipEntryReader
{
public:
    // Names without the UTF-8 flag are decoded with `codec`, as QuaZip decodes them.
    ZipEntryReader(const QString &archivePath, QTextCodec *codec);

    // Back to the first entry; false when the directory cannot be found.
    bool restart();
    // The next entry; false at the end of the directory or when it is damaged.
    bool next(QuaZipFileInfo64 &info);

private:
    bool fill(qint64 bytes);

    QFile archive;
    QTextCodec *const codec;
    qint64 directoryOffset = -1;
    qint64 directoryEnd = -1;
    qint64 position = 0; // of buffer's first byte in the archive
    QByteArray buffer;
    int at = 0;
};
