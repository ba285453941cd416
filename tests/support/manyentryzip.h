#pragma once

#include <QString>
#include <QtGlobal>

// Writes, byte by byte and without a zip library, an archive of `count` empty files spread over
// folders of a thousand ("f0000/e0000000"), with zip64 end records as an archive of more than
// 65,535 entries needs. A million entries take about 100 MB and a second or two.
bool writeManyEmptyEntries(const QString &path, qint64 count);
