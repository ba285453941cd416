/*
 * Judges a picture by the size its header announces, without decoding it. Both public functions
 * only wrap their source, bytes or a file, in a reader and leave the decision to refusalOf.
 */
#include "bannerpicture.h"

#include <QBuffer>
#include <QImageReader>

namespace {

QString refusalOf(QImageReader &reader)
{
    // Decided by content, as the loader of the style sheet's picture falls back to.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return QString();
    // Invalid when the format cannot tell its size up front; the limit could not be checked then,
    // so the picture is refused.
    const QSize size = reader.size();
    if (!size.isValid())
        return QStringLiteral("its size cannot be read before decoding");
    // Each side counts alone: 4096x4096 passes, 4097x10 does not.
    if (size.width() > bannerSideLimit || size.height() > bannerSideLimit)
        return QStringLiteral("%1x%2 pixels, above the limit of %3x%3")
            .arg(size.width())
            .arg(size.height())
            .arg(bannerSideLimit);
    return QString();
}

} // namespace

QString bannerRefusal(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    return refusalOf(reader);
}

QString bannerFileRefusal(const QString &path)
{
    QImageReader reader(path);
    return refusalOf(reader);
}
