#include "zipentryreader.h"

#include "zipdirectory.h"

#include <QTextCodec>
#include <QtEndian>

namespace {

constexpr quint32 entrySignature = 0x02014b50;
constexpr int entrySize = 46;
constexpr quint16 zip64ExtraId = 0x0001;
constexpr quint16 utf8NameFlag = 0x0800;
// The end records and the longest comment they may carry.
constexpr qint64 tailSize = 22 + 0xffff + 20 + 56;
constexpr qint64 readPiece = 1 << 20;

template<typename T>
T fieldAt(const QByteArray &data, int at)
{
    return qFromLittleEndian<T>(data.constData() + at);
}

} // namespace

ZipEntryReader::ZipEntryReader(const QString &archivePath, QTextCodec *codec)
    : archive(archivePath)
    , codec(codec)
{
}

bool ZipEntryReader::restart()
{
    if (!archive.isOpen() && !archive.open(QIODevice::ReadOnly))
        return false;
    if (directoryOffset < 0) {
        const qint64 size = archive.size();
        const qint64 tailOffset = qMax<qint64>(0, size - tailSize);
        if (!archive.seek(tailOffset))
            return false;
        const ZipDirectoryPlace place = locateZipDirectory(archive.read(tailSize), tailOffset);
        if (!place.isValid())
            return false;
        directoryOffset = place.offset;
        directoryEnd = place.offset + place.size;
    }
    position = directoryOffset;
    buffer.clear();
    at = 0;
    return true;
}

// Makes `bytes` from the current entry on readable in the buffer.
bool ZipEntryReader::fill(qint64 bytes)
{
    if (buffer.size() - at >= bytes)
        return true;
    position += at;
    buffer.remove(0, at);
    at = 0;
    const qint64 wanted = qMin(qMax(bytes - buffer.size(), readPiece), directoryEnd - position - buffer.size());
    if (wanted <= 0 || !archive.seek(position + buffer.size()))
        return false;
    buffer += archive.read(wanted);
    return buffer.size() >= bytes;
}

bool ZipEntryReader::next(QuaZipFileInfo64 &info)
{
    if (directoryOffset < 0 || position + at >= directoryEnd || !fill(entrySize)
        || fieldAt<quint32>(buffer, at) != entrySignature)
        return false;
    const int nameLength = fieldAt<quint16>(buffer, at + 28);
    const int extraLength = fieldAt<quint16>(buffer, at + 30);
    const int commentLength = fieldAt<quint16>(buffer, at + 32);
    if (!fill(entrySize + nameLength + extraLength + commentLength))
        return false;
    info.versionCreated = fieldAt<quint16>(buffer, at + 4);
    info.versionNeeded = fieldAt<quint16>(buffer, at + 6);
    info.flags = fieldAt<quint16>(buffer, at + 8);
    info.method = fieldAt<quint16>(buffer, at + 10);
    info.crc = fieldAt<quint32>(buffer, at + 16);
    info.compressedSize = fieldAt<quint32>(buffer, at + 20);
    info.uncompressedSize = fieldAt<quint32>(buffer, at + 24);
    info.internalAttr = fieldAt<quint16>(buffer, at + 36);
    info.externalAttr = fieldAt<quint32>(buffer, at + 38);
    const QByteArray name = buffer.mid(at + entrySize, nameLength);
    info.name = (info.flags & utf8NameFlag) || !codec ? QString::fromUtf8(name) : codec->toUnicode(name);
    // The zip64 field holds, in this order, only the sizes that did not fit in 32 bits.
    const bool wideUncompressed = info.uncompressedSize == 0xffffffff;
    const bool wideCompressed = info.compressedSize == 0xffffffff;
    for (int x = at + entrySize + nameLength, end = x + extraLength; (wideUncompressed || wideCompressed) && x + 4 <= end;) {
        const int length = fieldAt<quint16>(buffer, x + 2);
        if (fieldAt<quint16>(buffer, x) == zip64ExtraId && x + 4 + length <= end) {
            int value = x + 4;
            if (wideUncompressed && value + 8 <= x + 4 + length) {
                info.uncompressedSize = fieldAt<quint64>(buffer, value);
                value += 8;
            }
            if (wideCompressed && value + 8 <= x + 4 + length)
                info.compressedSize = fieldAt<quint64>(buffer, value);
            break;
        }
        x += 4 + length;
    }
    at += entrySize + nameLength + extraLength + commentLength;
    return true;
}
