#pragma once

#include <QFile>
#include <QString>

// MD5 of the whole file as 32 lowercase hex digits; empty when it cannot be read.
QString fileMd5(const QString &path);
// The path up to and including its last "/"; unchanged when it has none.
QString directoryOf(const QString &path);
bool isExistingFile(const QString &path);

// Where a file being written for finalPath grows until it is whole: one short fixed name in
// the same folder, so no legal name ever becomes too long for its temporary copy.
QString partialFilePathFor(const QString &finalPath);
// Opens a new, empty file at path, replacing (never following) one left by an interrupted
// run. False with the file's error when it cannot be created.
bool openNewFile(QFile &file, const QString &path);
// openNewFile for the partial file of finalPath.
bool openPartialFile(QFile &file, const QString &finalPath);
// Puts the file at from in place of to in one step, replacing to (not what a link at to
// points to). False with the reason in error.
bool moveIntoPlace(const QString &from, const QString &to, QString &error);

// How many bytes the disk holding folder lacks for bytesNeeded more; 0 when they fit or
// when the free space cannot be told.
qint64 diskSpaceShortfall(const QString &folder, qint64 bytesNeeded);
