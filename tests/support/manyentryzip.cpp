#include "manyentryzip.h"

#include <QByteArray>
#include <QFile>

namespace {

void put(QByteArray &data, quint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        data.append(char((value >> (8 * i)) & 0xff));
}

QByteArray entryName(qint64 index)
{
    return "f" + QByteArray::number(index / 1000).rightJustified(4, '0') + "/e"
           + QByteArray::number(index).rightJustified(7, '0');
}

// The fields a local header and a directory entry share, from "version needed" to the name's length.
void putCommonFields(QByteArray &data, const QByteArray &name)
{
    put(data, 10, 2); // version needed
    put(data, 0, 2); // flags
    put(data, 0, 2); // stored
    put(data, 0, 2); // time
    put(data, 0x21, 2); // date: 1980-01-01
    put(data, 0, 4); // CRC-32 of nothing
    put(data, 0, 4); // compressed size
    put(data, 0, 4); // size
    put(data, quint64(name.size()), 2);
    put(data, 0, 2); // extra field
}

// Written out in pieces of this size, so neither half of the archive is held whole.
constexpr int pieceSize = 4 << 20;

bool flushPiece(QFile &file, QByteArray &piece, bool force)
{
    if (piece.size() < pieceSize && !force)
        return true;
    const bool written = file.write(piece) == piece.size();
    piece.clear();
    return written;
}

} // namespace

bool writeManyEmptyEntries(const QString &path, qint64 count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray piece;
    piece.reserve(pieceSize + 4096);
    qint64 offset = 0;
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray name = entryName(i);
        const int start = piece.size();
        put(piece, 0x04034b50, 4);
        putCommonFields(piece, name);
        piece += name;
        offset += piece.size() - start;
        if (!flushPiece(file, piece, false))
            return false;
    }
    const qint64 directoryOffset = offset;
    // Entries are of equal length, so each one's local header is found by its index.
    const qint64 localSize = 30 + entryName(0).size();
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray name = entryName(i);
        const int start = piece.size();
        put(piece, 0x02014b50, 4);
        put(piece, 0x031e, 2); // made on Unix
        putCommonFields(piece, name);
        put(piece, 0, 2); // comment
        put(piece, 0, 2); // disk
        put(piece, 0, 2); // internal attributes
        put(piece, quint64(0100644) << 16, 4);
        put(piece, quint64(i * localSize), 4);
        piece += name;
        offset += piece.size() - start;
        if (!flushPiece(file, piece, false))
            return false;
    }
    const qint64 directorySize = offset - directoryOffset;
    put(piece, 0x06064b50, 4);
    put(piece, 44, 8);
    put(piece, 45, 2);
    put(piece, 45, 2);
    put(piece, 0, 4);
    put(piece, 0, 4);
    put(piece, quint64(count), 8);
    put(piece, quint64(count), 8);
    put(piece, quint64(directorySize), 8);
    put(piece, quint64(directoryOffset), 8);
    put(piece, 0x07064b50, 4);
    put(piece, 0, 4);
    put(piece, quint64(offset), 8);
    put(piece, 1, 4);
    put(piece, 0x06054b50, 4);
    put(piece, 0, 2);
    put(piece, 0, 2);
    put(piece, 0xffff, 2);
    put(piece, 0xffff, 2);
    put(piece, 0xffffffff, 4);
    put(piece, 0xffffffff, 4);
    put(piece, 0, 2);
    return flushPiece(file, piece, true) && file.flush();
}
