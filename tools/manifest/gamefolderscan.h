#pragma once

#include "manifestwriter.h"

#include <QList>
#include <QString>
#include <QStringList>

// What goes into a manifest. Paths are relative to the folder, with "/" between parts.
struct ScanRequest
{
    QString folder;
    // Files the launcher only needs to find present.
    QStringList nonStrict;
    // Files the launcher must delete; listed first, so naming a file that the folder also
    // holds makes every launcher fetch it afresh.
    QStringList toDelete;
    // Left out of the scan (the manifest being written, when it lies inside the folder).
    QString excludedFile;
};

struct ScanResult
{
    QList<ManifestEntry> entries;
    QStringList warnings;
    QString error;
};

// The deletions in the order given, then every regular file under the folder, sorted by
// path, with its MD5. Symbolic links are not followed. Fails on the first file that cannot
// be read or named in a manifest.
ScanResult scanGameFolder(const ScanRequest &request);
