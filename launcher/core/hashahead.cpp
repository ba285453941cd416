#include "hashahead.h"

#include "filehashjob.h"
#include "folderboundary.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

namespace {

bool touchesFile(const QFuture<QString> &future)
{
    return future.isStarted() && !future.isFinished();
}

} // namespace

HashAhead::HashAhead(int leastWindow)
    : window(qMax(leastWindow, QThreadPool::globalInstance()->maxThreadCount() * 4))
{
}

HashAhead::~HashAhead()
{
    for (const Job &job : qAsConst(ahead))
        retire(job);
    ahead.clear();
    for (const Job &job : qAsConst(retired)) {
        if (touchesFile(job.future))
            waitForMd5(job.future);
    }
}

QString HashAhead::locationKey(const QString &path)
{
    QString location = resolvedLocation(path);
    if (location.isEmpty())
        location = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    location = location.toCaseFolded();
#endif
    return location;
}

bool HashAhead::wantsMore() const
{
    return ahead.size() < window;
}

QFuture<QString> HashAhead::schedule(int recordNumber, const QString &path)
{
    ahead.append({recordNumber, path, locationKey(path), generation, startFileMd5(path, 0)});
    return ahead.last().future;
}

bool HashAhead::isCurrent(const Job &job) const
{
    return !job.future.isCanceled() && changedAt.value(job.location, 0) <= job.queuedAt;
}

void HashAhead::retire(Job job)
{
    job.future.cancel();
    retired.append(job);
}

QString HashAhead::md5(int recordNumber, const QString &path)
{
    while (!ahead.isEmpty() && ahead.first().recordNumber < recordNumber)
        retire(ahead.takeFirst());
    retired.erase(std::remove_if(retired.begin(), retired.end(), [](const Job &job) { return job.future.isFinished(); }),
                  retired.end());

    if (!ahead.isEmpty() && ahead.first().recordNumber == recordNumber) {
        const Job job = ahead.takeFirst();
        if (job.path == path && isCurrent(job))
            return waitForMd5(job.future);
        retire(job);
    }
    return fileMd5InBackground(path);
}

void HashAhead::waitForStarted(const QString &location)
{
    for (const QList<Job> *jobs : {&ahead, &retired}) {
        for (const Job &job : *jobs) {
            if (job.location == location && touchesFile(job.future))
                waitForMd5(job.future);
        }
    }
}

void HashAhead::changing(const QString &path)
{
    const QString location = locationKey(path);
    for (Job &job : ahead) {
        if (job.location == location)
            job.future.cancel();
    }
    // No worker may still be reading the file when it goes: some systems refuse to
    // delete an open file, and a half-read result would be wrong anyway.
    waitForStarted(location);
    changedAt.insert(location, ++generation);
}
