#pragma once

#include <QByteArray>
#include <QtGlobal>

// The values of the Range header a download asks with and of the Content-Range header a
// part comes with.

// "bytes=N-": from offset N to the end.
QByteArray rangeFrom(qint64 offset);
// "bytes=N-M": offsets N to M, both included.
QByteArray rangeOf(qint64 first, qint64 last);
// "bytes=-N": the last N bytes.
QByteArray lastBytesRange(qint64 count);

struct ContentRange {
    qint64 first = -1;
    qint64 last = -1;
    // The whole file's size; -1 when the server does not tell it.
    qint64 total = -1;

    bool isValid() const { return first >= 0; }
    qint64 size() const { return isValid() ? last - first + 1 : 0; }
};

// Reads "bytes 0-99/1000" or "bytes 0-99/*". Anything else, an unsatisfied range ("bytes */1000")
// included, gives an invalid range.
ContentRange parseContentRange(const QByteArray &value);
