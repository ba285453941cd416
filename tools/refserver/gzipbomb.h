#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A gzip stream of nothing but zero bytes, of any inflated size, held in a few KiB. Each MiB
// is compressed after a full flush, so every MiB after the first compresses to the same
// bytes: the stream is a head, one block repeated, and a tail with the trailer.
class GzipBomb
{
public:
    explicit GzipBomb(std::uint64_t inflatedSize);

    std::uint64_t size() const;
    // Copies `count` bytes of the stream from `offset` on into `out`.
    void read(std::uint64_t offset, std::size_t count, char *out) const;

private:
    std::string head;
    std::string block;
    std::uint64_t repeats = 0;
    std::string tail;
};
