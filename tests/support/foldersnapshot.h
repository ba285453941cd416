#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Everything below a folder: relative path to the file's bytes, "<folder>" for a folder and
// "-> target" for a symlink. Two equal snapshots mean nothing was added, removed or changed.
using FolderSnapshot = QMap<QString, QByteArray>;
FolderSnapshot snapshotOf(const QString &folder);
