#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Zip archives made for tests, entry by entry, including entries no honest archiver makes.
namespace ZipArchive {

struct Entry {
    QString name;
    QByteArray content;
    // Unix mode with the file type, as an archiver on Unix records it; 0 for none.
    quint32 unixMode = 0;
    // 0 stores the content as it is; 8 deflates it.
    int method = 8;
};

const quint32 symlinkMode = 0120777;

bool make(const QString &path, const QList<Entry> &entries);

} // namespace ZipArchive
