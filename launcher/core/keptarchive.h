#pragma once

#include <QString>

class QUrl;

// A downloaded archive that could not be unpacked for want of room, or for a folder fault,
// stays where it is, so the next attempt unpacks it instead of fetching it again. A small record
// beside it tells that it arrived whole from its address; without a record that still matches
// its size and time of change it is never used.
QString keptArchiveRecordPath(const QString &archivePath);
// Notes that the archive at archivePath arrived whole from url. False when the record could
// not be written (there is none then).
bool saveKeptArchiveRecord(const QString &archivePath, const QUrl &url);
// Whether the archive at archivePath is one that arrived whole from url and has not changed since.
bool isKeptArchive(const QString &archivePath, const QUrl &url);
// Removes the archive and its record.
void removeKeptArchive(const QString &archivePath);
