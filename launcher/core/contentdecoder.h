#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

struct z_stream_s;

// Undoes the Content-Encoding of a reply body (none, gzip or deflate) a fixed piece at a
// time, so a small body that inflates to gigabytes is never held whole. Qt's own decoding
// inflates whatever the socket holds in one go, which is why the launcher asks for
// compressed bodies itself and decodes them here.
class ContentDecoder
{
public:
    // Takes one decoded piece; false stops the decoding.
    using Sink = std::function<bool(const char *data, int size)>;
    static constexpr int pieceSize = 64 * 1024;

    ContentDecoder();
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // The value of the reply's Content-Encoding header; false for an encoding it cannot undo.
    bool start(const QByteArray &contentEncoding);
    bool isEncoded() const;
    // Hands the decoded bytes of `data` to the sink; false when the data is damaged or the
    // sink stops. Bytes after the end of a compressed stream are ignored.
    bool decode(const QByteArray &data, const Sink &sink);
    // False while a compressed stream has not reached its end.
    bool isComplete() const;

private:
    std::unique_ptr<z_stream_s> stream;
    QByteArray piece;
    bool streamEnded = false;
};
