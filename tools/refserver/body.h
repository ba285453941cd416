#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace httplib {
class DataSink;
}

class GzipBomb;

// The bytes of a reply: a text in memory, a file that is read from disk piece by piece
// while it is sent, or a gzip bomb made up as it goes, so bodies of several GiB never sit
// in memory.
class Body
{
public:
    // Pieces of 1 MiB keep a download at the speed of the loopback device (4 and 16 MiB
    // measured no faster) while staying small in the CPU caches.
    static constexpr std::uint64_t pieceSize = 1024 * 1024;

    explicit Body(std::string text = std::string());
    // The regular file at the path, opened now; empty when it is missing or unreadable.
    static std::optional<Body> file(const std::string &path);
    // A gzip stream that inflates to `inflatedSize` zero bytes.
    static Body gzipBomb(std::uint64_t inflatedSize);

    std::uint64_t size() const;
    // When the file was last written, as it was when opened; empty for other bodies.
    std::optional<struct timespec> fileModified() const;
    // Sends the bytes from `offset` on, at most `length` of them; false when the file fails.
    bool send(std::uint64_t offset, std::uint64_t length, httplib::DataSink &sink) const;

private:
    struct OpenFile;

    std::string text;
    std::shared_ptr<OpenFile> openFile;
    std::shared_ptr<const GzipBomb> bomb;
};
