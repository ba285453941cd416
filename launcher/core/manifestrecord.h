#pragma once

#include <QString>

// One file entry of the manifest, put together field by field: the first four fields
// are taken as they come, every later non-empty one is the checksum (the last one
// counts) and the first empty one after them ends the record.
struct ManifestRecord
{
    QString directory;
    QString fileName;
    QString downloadPath;
    QString strictFlag;
    QString checksum;

    // True when the field ended the record.
    bool add(const QString &field);
    bool mustBeAbsent() const;
    // Whether the file with this MD5 (empty when missing or unreadable) must be fetched again
    // by the flag and checksum alone; FE_ATTRIB.bin may still be replaced on other grounds.
    bool needsFreshCopy(const QString &md5) const;

private:
    int fieldsTaken = 0;
};
