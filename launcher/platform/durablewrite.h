#pragma once

#include <QString>

// Forces what was written through an open file's descriptor onto the disk. False with the
// reason in error.
bool syncFileToDisk(int descriptor, QString &error);
// Puts the file at from in place of to in one step, replacing to (a link at to, not what it
// points to), and makes the new name itself survive a power cut. False with the reason in error.
bool renameOver(const QString &from, const QString &to, QString &error);
