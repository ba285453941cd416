#include "printabletext.h"

#include <QChar>
#include <QVector>

namespace {

bool isPrintable(uint codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

} // namespace

QString printableText(const QString &text)
{
    // By code point, so a character outside the basic plane is judged as a whole rather
    // than as two surrogate halves.
    QVector<uint> kept;
    const QVector<uint> codePoints = text.toUcs4();
    kept.reserve(codePoints.size());
    for (uint codePoint : codePoints) {
        if (isPrintable(codePoint))
            kept.append(codePoint);
    }
    return QString::fromUcs4(kept.constData(), kept.size());
}
