/*
 * Writes a zip archive from a list of entries through QuaZip, putting each entry's Unix mode in
 * the high 16 bits of its external attributes, where archivers on Unix keep it.
 */
#include "ziparchive.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

bool ZipArchive::make(const QString &path, const QList<Entry> &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Entry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        info.externalAttr = entry.unixMode << 16;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, entry.method))
            return false;
        file.write(entry.content);
        file.close();
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}
