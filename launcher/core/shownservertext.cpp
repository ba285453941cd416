#include "shownservertext.h"

#include "loggedtext.h"

namespace {

// A CR LF pair counts once.
bool isLineBreak(const QString &text, int at)
{
    const QChar c = text.at(at);
    if (c == QLatin1Char('\r'))
        return at + 1 == text.size() || text.at(at + 1) != QLatin1Char('\n');
    return c == QLatin1Char('\n') || c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator);
}

} // namespace

QString shownServerText(const QString &text)
{
    const QString masked = maskedSecrets(text);
    int end = 0;
    int lines = 1;
    for (; end < masked.size() && end < longestShownServerText; ++end) {
        if (isLineBreak(masked, end) && ++lines > mostShownServerLines)
            break;
    }
    if (end == masked.size())
        return masked;
    // Never half a character outside the basic plane.
    if (end > 0 && masked.at(end - 1).isHighSurrogate())
        --end;
    return masked.left(end) + QChar(0x2026);
}
