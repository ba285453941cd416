#include "body.h"

#include "gzipbomb.h"

#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

struct Body::OpenFile {
    OpenFile(int descriptor, std::uint64_t size, const struct timespec &modified)
        : descriptor(descriptor), size(size), modified(modified)
    {
    }
    ~OpenFile() { ::close(descriptor); }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    const int descriptor;
    const std::uint64_t size;
    const struct timespec modified;
    // One reply is sent by one thread, so its file needs only one buffer.
    std::vector<char> buffer;
};

Body::Body(std::string text) : text(std::move(text)) {}

std::optional<Body> Body::file(const std::string &path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    Body body;
    body.openFile = std::make_shared<OpenFile>(descriptor, std::uint64_t(status.st_size), status.st_mtim);
    return body;
}

Body Body::gzipBomb(std::uint64_t inflatedSize)
{
    Body body;
    body.bomb = std::make_shared<const GzipBomb>(inflatedSize);
    return body;
}

std::uint64_t Body::size() const
{
    if (bomb)
        return bomb->size();
    return openFile ? openFile->size : text.size();
}

std::optional<struct timespec> Body::fileModified() const
{
    if (!openFile)
        return std::nullopt;
    return openFile->modified;
}

bool Body::send(std::uint64_t offset, std::uint64_t length, httplib::DataSink &sink) const
{
    const size_t count = size_t(std::min({length, pieceSize, size() - std::min(offset, size())}));
    if (bomb) {
        std::vector<char> piece(count);
        bomb->read(offset, count, piece.data());
        return sink.write(piece.data(), count);
    }
    if (!openFile)
        return sink.write(text.data() + offset, count);
    std::vector<char> &buffer = openFile->buffer;
    buffer.resize(size_t(pieceSize));
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(openFile->descriptor, buffer.data() + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // unreadable, or shrunk since it was opened
        done += size_t(got);
    }
    return sink.write(buffer.data(), count);
}
