/*
 * Gathers manifest fields into a record and judges from them whether a file must be absent or
 * fetched again.
 */
#include "manifestrecord.h"

bool ManifestRecord::add(const QString &field)
{
    QString *const leading[] = {&directory, &fileName, &downloadPath, &strictFlag};
    if (fieldsTaken < 4) {
        *leading[fieldsTaken++] = field;
        return false;
    }
    if (field.isEmpty())
        return true;
    checksum = field;
    return false;
}

bool ManifestRecord::mustBeAbsent() const
{
    return downloadPath.isEmpty();
}

bool ManifestRecord::needsFreshCopy(const QString &md5) const
{
    // A missing file has an empty MD5, which differs from any recorded checksum and so is fetched
    // too.
    if (strictFlag == QLatin1String("true"))
        return md5 != checksum;
    return strictFlag == QLatin1String("false") && md5.isEmpty();
}
