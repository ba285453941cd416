#pragma once

#include "downloadahead.h"
#include "hashahead.h"
#include "transferlimits.h"

#include <QString>

// What one run of the file check carries from record to record.
struct FileCheckRun
{
    explicit FileCheckRun(const QString &gameFolder)
        : downloads(gameFolder, TransferLimits::fileDownloadConnections)
    {
    }

    QString downloadBaseUrl;
    QString fileCount;
    int recordNumber = 1;
    // Far enough ahead that every connection stays busy even when most files are intact.
    HashAhead hashes{32 * TransferLimits::fileDownloadConnections};
    // Destroyed first: its transfers end before the hashes are let go.
    DownloadAhead downloads;

    QString recordText() const { return QString::number(recordNumber); }
};
