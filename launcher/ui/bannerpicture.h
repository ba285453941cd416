#pragma once

#include <QByteArray>
#include <QString>

// The banner is shown at 780 × 332. A picture may announce far more pixels than its file
// size suggests (a 30 KB PNG can unpack to a gigabyte), so its size is read from its header
// before anything decodes it, and a picture wider or taller than this is never decoded.
constexpr int bannerSideLimit = 4096;

// Why the picture in these bytes, or in this file, must not be decoded; empty when it may
// be. Bytes that no image reader recognises may be: nothing would decode them.
QString bannerRefusal(const QByteArray &data);
QString bannerFileRefusal(const QString &path);
