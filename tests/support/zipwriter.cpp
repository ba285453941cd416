/*
 * Builds zip archives for tests with QuaZip: one from a list of stored entries, one from a single
 * long run of zeros that deflates to very little. Success also depends on closing the archive,
 * because that is when the zip's central directory is written.
 */
#include "zipwriter.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

bool writeZip(const QString &path, const QVector<ZipEntry> &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ZipEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        info.externalAttr = entry.unixMode << 16;
        QuaZipFile file(&zip);
        // Stored, not deflated, so a test can find and damage an entry's bytes in the archive.
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, 0, 0) || file.write(entry.content) != entry.content.size())
            return false;
        file.close();
        if (file.getZipError() != ZIP_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

bool writeZeroBomb(const QString &path, const QString &name, qint64 size)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    QuaZipNewInfo info(name);
    info.externalAttr = 0100644u << 16;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 1))
        return false;
    // Zeros go out in blocks of 1 MiB, so memory use does not grow with the size. The last block
    // is cut to what is left: 2.5 MiB goes as 1, 1 and 0.5.
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 written = 0; written < size; written += zeros.size()) {
        if (file.write(zeros.constData(), qMin<qint64>(zeros.size(), size - written)) < 0)
            return false;
    }
    file.close();
    zip.close();
    return file.getZipError() == ZIP_OK && zip.getZipError() == ZIP_OK;
}
