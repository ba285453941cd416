#include "zipdirectory.h"

namespace {

constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 zip64EndSignature = 0x06064b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 entrySignature = 0x02014b50;
constexpr int endSize = 22;
constexpr int locatorSize = 20;
constexpr int zip64EndSize = 56;
constexpr int entrySize = 46;
constexpr quint16 zip64ExtraId = 0x0001;
constexpr qint64 blockSize = 4096;

// Little-endian fields; the caller has checked that they lie inside the data.
quint64 field(const QByteArray &data, qint64 at, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(data.at(int(at + i)));
    return value;
}

bool fits(const QByteArray &data, qint64 at, qint64 length)
{
    return at >= 0 && length >= 0 && at + length <= data.size();
}

// The zip64 end record named by the locator before the end record at `end`.
bool readZip64End(const QByteArray &tail, qint64 tailOffset, qint64 end, ZipDirectoryPlace &place)
{
    const qint64 locator = end - locatorSize;
    if (!fits(tail, locator, locatorSize) || field(tail, locator, 4) != zip64LocatorSignature)
        return false;
    const qint64 record = qint64(field(tail, locator + 8, 8)) - tailOffset;
    if (!fits(tail, record, zip64EndSize) || field(tail, record, 4) != zip64EndSignature)
        return false;
    place.entries = qint64(field(tail, record + 32, 8));
    place.size = qint64(field(tail, record + 40, 8));
    place.offset = qint64(field(tail, record + 48, 8));
    return true;
}

} // namespace

ZipDirectoryPlace locateZipDirectory(const QByteArray &tail, qint64 tailOffset)
{
    // The end record is the last thing in the archive but for its comment.
    for (qint64 end = tail.size() - endSize; end >= 0 && end >= tail.size() - endSize - 0xffff; --end) {
        if (field(tail, end, 4) != endSignature || end + endSize + qint64(field(tail, end + 20, 2)) != tail.size())
            continue;
        ZipDirectoryPlace place;
        place.entries = qint64(field(tail, end + 10, 2));
        place.size = qint64(field(tail, end + 12, 4));
        place.offset = qint64(field(tail, end + 16, 4));
        const bool wide = place.entries == 0xffff || place.size == 0xffffffff || place.offset == 0xffffffff;
        if (wide && !readZip64End(tail, tailOffset, end, place))
            return ZipDirectoryPlace();
        const bool sane = place.offset >= 0 && place.size >= 0 && place.entries >= 0
                          && place.entries <= place.size / entrySize && place.offset + place.size <= tailOffset + end;
        return sane ? place : ZipDirectoryPlace();
    }
    return ZipDirectoryPlace();
}

qint64 unpackedSizeOf(const QByteArray &directory, qint64 entries)
{
    qint64 total = 0;
    qint64 at = 0;
    for (qint64 i = 0; i < entries; ++i) {
        if (!fits(directory, at, entrySize) || field(directory, at, 4) != entrySignature)
            return -1;
        quint64 size = field(directory, at + 24, 4);
        const qint64 nameLength = qint64(field(directory, at + 28, 2));
        const qint64 extraLength = qint64(field(directory, at + 30, 2));
        const qint64 commentLength = qint64(field(directory, at + 32, 2));
        const qint64 extra = at + entrySize + nameLength;
        if (!fits(directory, at, entrySize + nameLength + extraLength + commentLength))
            return -1;
        if (size == 0xffffffff) {
            // The zip64 field carries the real size first.
            bool found = false;
            for (qint64 x = extra; x + 4 <= extra + extraLength;) {
                const qint64 length = qint64(field(directory, x + 2, 2));
                if (field(directory, x, 2) == zip64ExtraId && length >= 8 && x + 4 + length <= extra + extraLength) {
                    size = field(directory, x + 4, 8);
                    found = true;
                    break;
                }
                x += 4 + length;
            }
            if (!found || size > quint64(1) << 50)
                return -1;
        }
        total += (qint64(size) + blockSize - 1) / blockSize * blockSize;
        at = extra + extraLength + commentLength;
    }
    return total;
}
