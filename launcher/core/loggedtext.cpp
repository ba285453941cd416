#include "loggedtext.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr int shortestSecret = 4;

// Longest first, so a secret that holds another (the request address holds the digest) is
// masked whole.
QStringList &secrets()
{
    static QStringList known;
    return known;
}

// Controls (line ends, escape, tab, ...) and the line and paragraph separators.
bool needsEscape(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString escaped(QChar c)
{
    switch (c.unicode()) {
    case '\r':
        return QStringLiteral("\\r");
    case '\n':
        return QStringLiteral("\\n");
    case '\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    const int digits = c.unicode() < 0x100 ? 2 : 4;
    return (digits == 2 ? QStringLiteral("\\x") : QStringLiteral("\\u"))
           + QString::number(c.unicode(), 16).rightJustified(digits, QLatin1Char('0'));
}

} // namespace

void addLogSecret(const QString &secret)
{
    QStringList &known = secrets();
    if (secret.size() < shortestSecret || known.contains(secret))
        return;
    const auto place = std::find_if(known.begin(), known.end(),
                                    [&secret](const QString &other) { return other.size() < secret.size(); });
    known.insert(place, secret);
}

QString maskedSecrets(QString text)
{
    for (const QString &secret : qAsConst(secrets()))
        text.replace(secret, secretMask);
    return text;
}

QString loggedText(const QString &text)
{
    // Masked before anything is cut, so that a cut never leaves part of a secret behind.
    const QString masked = maskedSecrets(text);

    QString line;
    line.reserve(std::min(masked.size(), longestLoggedText));
    int taken = 0;
    for (; taken < masked.size(); ++taken) {
        const QChar c = masked.at(taken);
        if (!needsEscape(c)) {
            if (line.size() == longestLoggedText)
                break;
            line += c;
            continue;
        }
        const QString escape = escaped(c);
        if (line.size() + escape.size() > longestLoggedText)
            break;
        line += escape;
    }
    // Never half a character outside the basic plane.
    if (taken < masked.size() && taken > 0 && masked.at(taken - 1).isHighSurrogate()) {
        line.chop(1);
        --taken;
    }
    if (taken < masked.size())
        line += QStringLiteral(" [cut: %1 more characters]").arg(masked.size() - taken);
    return line;
}
