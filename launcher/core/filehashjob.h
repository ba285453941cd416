#pragma once

#include <QFuture>
#include <QString>

// fileMd5 on the global thread pool. Only regular files are opened (anything else, such
// as a pipe, would block a worker); everything else hashes to empty text. A job
// cancelled before a worker picks it up does nothing. A higher priority runs first.
QFuture<QString> startFileMd5(const QString &path, int priority);
// Waits in a local event loop, so the window stays live while the worker runs.
void waitUntilFinished(const QFuture<void> &job);
QString waitForMd5(const QFuture<QString> &job);
// Both at once, ahead of jobs queued with priority 0.
QString fileMd5InBackground(const QString &path);
// QFile::remove on the global thread pool, ahead of queued hashing, waiting with the window
// live: freeing a large file can keep a busy disk a while.
bool removeFileInBackground(const QString &path);
