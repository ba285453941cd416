#pragma once

#include "hashahead.h"

#include <QString>

// What one run of the file check carries from record to record.
struct FileCheckRun
{
    QString downloadBaseUrl;
    QString fileCount;
    int recordNumber = 1;
    HashAhead hashes;

    QString recordText() const { return QString::number(recordNumber); }
};
