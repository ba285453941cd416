/*
 * Hashes and removes files on the global thread pool while the caller waits in a nested event
 * loop. A QFutureInterface shared with the worker carries the result back to the waiter.
 */
#include "filehashjob.h"

#include "fileutil.h"

#include <QEventLoop>
#include <QFile>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QThreadPool>

QFuture<QString> startFileMd5(const QString &path, int priority)
{
    QFutureInterface<QString> job;
    const QFuture<QString> future = job.future();
    QThreadPool::globalInstance()->start(
        [job, path]() mutable {
            // Reported as started only when hashing begins, so a waiter can tell a job
            // that still touches the file from one that never will.
            job.reportStarted();
            if (!job.isCanceled())
                job.reportResult(isExistingFile(path) ? fileMd5(path) : QString());
            // Reported after a cancel as well, or a waiter's loop would not end.
            job.reportFinished();
        },
        priority);
    return future;
}

void waitUntilFinished(const QFuture<void> &job)
{
    if (job.isFinished())
        return;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    // Connected before setFuture, so the finished signal cannot be missed, even when the job ends
    // after the check above.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(job);
    loop.exec();
}

QString waitForMd5(const QFuture<QString> &job)
{
    waitUntilFinished(job);
    // A cancelled job may hold no result to read, so it gives the same empty text as an unreadable
    // file.
    return job.isCanceled() || job.resultCount() == 0 ? QString() : job.result();
}

QString fileMd5InBackground(const QString &path)
{
    return waitForMd5(startFileMd5(path, 1));
}

bool removeFileInBackground(const QString &path)
{
    QFutureInterface<bool> job;
    const QFuture<bool> future = job.future();
    job.reportStarted();
    QThreadPool::globalInstance()->start(
        [job, path]() mutable {
            job.reportResult(QFile::remove(path));
            job.reportFinished();
        },
        1);
    waitUntilFinished(future);
    return future.result();
}
