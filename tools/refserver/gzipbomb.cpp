#include "gzipbomb.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t unit = 1024 * 1024;
// zlib's window size plus 16: a gzip header and trailer.
constexpr int gzipWrapper = MAX_WBITS + 16;

class Deflater
{
public:
    Deflater()
    {
        if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzipWrapper, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib cannot compress");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // Compresses `count` zero bytes and flushes as asked; returns what came out.
    std::string zeros(std::size_t count, int flush)
    {
        static const std::string input(unit, '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
        stream.avail_in = uInt(count);
        std::string output;
        char buffer[16384];
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            output.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
        return output;
    }

private:
    z_stream stream{};
};

// The CRC-32 of `count` zero bytes, by doubling: no byte is looked at more than once.
uLong crcOfZeros(std::uint64_t count)
{
    const Bytef zero = 0;
    uLong result = crc32(0L, Z_NULL, 0);
    uLong power = crc32(0L, &zero, 1);
    std::uint64_t powerLength = 1;
    while (count > 0) {
        if (count & 1)
            result = crc32_combine(result, power, z_off_t(powerLength));
        power = crc32_combine(power, power, z_off_t(powerLength));
        powerLength *= 2;
        count >>= 1;
    }
    return result;
}

void putLittleEndian(char *out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xff);
}

} // namespace

GzipBomb::GzipBomb(std::uint64_t inflatedSize)
{
    const std::uint64_t wholeUnits = inflatedSize / unit;
    const std::size_t rest = std::size_t(inflatedSize % unit);
    Deflater deflater;
    if (wholeUnits > 0)
        head = deflater.zeros(unit, Z_FULL_FLUSH);
    if (wholeUnits > 1) {
        block = deflater.zeros(unit, Z_FULL_FLUSH);
        repeats = wholeUnits - 1;
    }
    if (rest > 0)
        tail = deflater.zeros(rest, Z_FULL_FLUSH);
    tail += deflater.zeros(0, Z_FINISH);
    // The trailer zlib wrote covers the zeros it saw; the stream holds more of them.
    char *trailer = &tail[tail.size() - 8];
    putLittleEndian(trailer, std::uint32_t(crcOfZeros(inflatedSize)));
    putLittleEndian(trailer + 4, std::uint32_t(inflatedSize & 0xffffffffu));
}

std::uint64_t GzipBomb::size() const
{
    return head.size() + repeats * block.size() + tail.size();
}

void GzipBomb::read(std::uint64_t offset, std::size_t count, char *out) const
{
    const std::uint64_t repeatedEnd = head.size() + repeats * block.size();
    while (count > 0) {
        const char *from = nullptr;
        std::size_t available = 0;
        if (offset < head.size()) {
            from = head.data() + offset;
            available = std::size_t(head.size() - offset);
        } else if (offset < repeatedEnd) {
            const std::size_t within = std::size_t((offset - head.size()) % block.size());
            from = block.data() + within;
            available = block.size() - within;
        } else {
            from = tail.data() + (offset - repeatedEnd);
            available = std::size_t(tail.size() - (offset - repeatedEnd));
        }
        const std::size_t taken = std::min(count, available);
        std::memcpy(out, from, taken);
        out += taken;
        offset += taken;
        count -= taken;
    }
}
