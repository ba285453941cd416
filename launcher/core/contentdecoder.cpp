/*
 * Inflates a reply body through one reused buffer and passes each filled piece to a sink. start
 * comes first and picks between passing bytes through and a zlib stream; decode is then called for
 * each chunk as it arrives, the zlib state carrying over between calls. After the last chunk,
 * isComplete tells a whole body from a cut one.
 */
#include "contentdecoder.h"

#include <zlib.h>

namespace {

// zlib's window size plus 32: a gzip or a zlib header, whichever the stream starts with.
constexpr int gzipOrZlibHeader = MAX_WBITS + 32;

} // namespace

ContentDecoder::ContentDecoder() = default;

ContentDecoder::~ContentDecoder()
{
    // Frees zlib's inner state; a stream is present only if its initialisation succeeded.
    if (stream)
        inflateEnd(stream.get());
}

bool ContentDecoder::start(const QByteArray &contentEncoding)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        return true;
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate")
        return false;
    stream = std::make_unique<z_stream_s>();
    if (inflateInit2(stream.get(), gzipOrZlibHeader) != Z_OK) {
        stream.reset();
        return false;
    }
    piece.resize(pieceSize);
    return true;
}

bool ContentDecoder::isEncoded() const
{
    return bool(stream);
}

bool ContentDecoder::decode(const QByteArray &data, const Sink &sink)
{
    if (!stream)
        return data.isEmpty() || sink(data.constData(), data.size());
    if (streamEnded)
        return true;
    // zlib's input pointer is not const, but inflate only reads through it.
    stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream->avail_in = uInt(data.size());
    while (true) {
        stream->next_out = reinterpret_cast<Bytef *>(piece.data());
        stream->avail_out = uInt(piece.size());
        const int result = inflate(stream.get(), Z_NO_FLUSH);
        // Z_BUF_ERROR is no damage: it comes when the previous piece was filled exactly and no
        // input is left. Nothing is produced then, and the loop ends below.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return false;
        const int produced = piece.size() - int(stream->avail_out);
        if (produced > 0 && !sink(piece.constData(), produced))
            return false;
        if (result == Z_STREAM_END) {
            streamEnded = true;
            return true;
        }
        // A piece left unfilled means all input is used and nothing more is pending.
        if (stream->avail_out != 0)
            return true;
    }
}

bool ContentDecoder::isComplete() const
{
    return !stream || streamEnded;
}
