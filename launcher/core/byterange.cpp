/*
 * Builds Range header values and parses Content-Range strictly, so that a malformed or
 * contradictory answer becomes an invalid range.
 */
#include "byterange.h"

#include <QRegularExpression>

QByteArray rangeFrom(qint64 offset)
{
    return "bytes=" + QByteArray::number(offset) + '-';
}

QByteArray rangeOf(qint64 first, qint64 last)
{
    return "bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last);
}

QByteArray lastBytesRange(qint64 count)
{
    return "bytes=-" + QByteArray::number(count);
}

ContentRange parseContentRange(const QByteArray &value)
{
    // At most 18 digits, so each number fits a qint64 and the conversions below cannot overflow.
    static const QRegularExpression pattern(QStringLiteral("^bytes (\\d{1,18})-(\\d{1,18})/(\\d{1,18}|\\*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(value.trimmed()));
    if (!match.hasMatch())
        return ContentRange();
    ContentRange range;
    range.first = match.captured(1).toLongLong();
    range.last = match.captured(2).toLongLong();
    range.total = match.captured(3) == QLatin1String("*") ? -1 : match.captured(3).toLongLong();
    // Offsets count from 0, so the last must be below the total: "0-99/100" passes, "0-99/99" does
    // not.
    if (range.last < range.first || (range.total >= 0 && range.last >= range.total))
        return ContentRange();
    return range;
}
