#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One entry of a test archive. unixMode is stored as the entry's Unix type and permissions
// (0 for none, as archives made on Windows have); a symlink's content is its target.
struct ZipEntry {
    QString name;
    QByteArray content;
    quint32 unixMode = 0100644;
};

constexpr quint32 zipExecutable = 0100755;
constexpr quint32 zipDirectory = 0040755;
constexpr quint32 zipSymlink = 0120777;

// Writes the entries, in order and without compression, to a new archive at path.
bool writeZip(const QString &path, const QVector<ZipEntry> &entries);

// An archive of one entry of `size` zero bytes, deflated: a few MB that unpack to much more.
bool writeZeroBomb(const QString &path, const QString &name, qint64 size);
