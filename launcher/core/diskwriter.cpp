/*
 * Writes a file on a thread of its own, so that the caller never waits for the disk. Pieces and
 * jobs go into a queue guarded by one mutex, and the worker performs them in order outside the
 * lock, calling wake after each. The first failure is kept and makes later pieces and jobs be
 * skipped. complete or abandon must come last, since the worker ends after either.
 */
#include "diskwriter.h"

namespace {

// Buffers kept for reuse, so that gathering a piece touches no fresh memory: one is enough
// while the disk keeps up, and more would only hold memory when it does not.
constexpr std::size_t spareLimit = 1;

} // namespace

DiskWriter::DiskWriter(std::unique_ptr<QFile> file, bool keepOnFailure, std::function<void()> wake)
    : file(std::move(file))
    , keepOnFailure(keepOnFailure)
    , wake(std::move(wake))
{
    // Started in the body, when all members are built, because the worker uses them at once.
    thread = std::thread(&DiskWriter::work, this);
}

// The task in progress is finished, but those still queued are dropped; the join keeps the members
// alive until the worker has left them.
DiskWriter::~DiskWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wakeWriter.notify_one();
    thread.join();
}

void DiskWriter::append(QByteArray piece)
{
    if (!piece.isEmpty())
        enqueue(Task{Kind::Piece, std::move(piece), Job()});
}

void DiskWriter::run(Job job)
{
    enqueue(Task{Kind::Job, QByteArray(), std::move(job)});
}

QByteArray DiskWriter::spareBuffer()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (spares.empty())
        return QByteArray();
    QByteArray spare = std::move(spares.back());
    spares.pop_back();
    return spare;
}

void DiskWriter::complete()
{
    enqueue(Task{Kind::Complete, QByteArray(), Job()});
}

// When the file is to be removed anyway, pieces still queued are skipped; a file to be kept gets
// them written before it is closed.
void DiskWriter::abandon()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        dropping = !keepOnFailure;
    }
    enqueue(Task{Kind::Abandon, QByteArray(), Job()});
}

// Includes the piece being written now, since its size is taken off only after the write.
qint64 DiskWriter::pendingBytes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return pending;
}

bool DiskWriter::isFinished() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return finished;
}

QString DiskWriter::failure() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return firstFailure;
}

bool DiskWriter::failedForRoom() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return firstFailureForRoom;
}

void DiskWriter::enqueue(Task task)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending += task.piece.size();
        tasks.push_back(std::move(task));
    }
    wakeWriter.notify_one();
}

void DiskWriter::work()
{
    for (;;) {
        Task task;
        bool skip = false;
        bool failedBefore = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wakeWriter.wait(lock, [this] { return stopping || !tasks.empty(); });
            if (stopping)
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
            failedBefore = !firstFailure.isEmpty();
            // Read under the lock, so a later abandon affects the next task, not this one.
            skip = dropping || failedBefore;
        }
        const QString failure = perform(task, skip, failedBefore);
        const bool last = task.kind == Kind::Complete || task.kind == Kind::Abandon;
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending -= task.piece.size();
            if (!failure.isEmpty() && firstFailure.isEmpty()) {
                firstFailure = failure;
                firstFailureForRoom = lastFailureForRoom;
            }
            // The emptied buffer goes back for spareBuffer to hand out; beyond the limit it is
            // simply freed.
            if (task.piece.capacity() > 0 && spares.size() < spareLimit) {
                // Emptied, a reserved buffer keeps its room.
                task.piece.resize(0);
                spares.push_back(std::move(task.piece));
            }
            finished = last;
        }
        // Called on the worker's thread with the mutex released, so the callback may query this
        // object without deadlock, and it already sees the new state.
        wake();
        if (last)
            return;
    }
}

// Returns the reason of a failure, or an empty string when the task succeeded or was skipped.
QString DiskWriter::perform(Task &task, bool skip, bool failedBefore)
{
    switch (task.kind) {
    case Kind::Piece:
        // A short write is tried again, so that a full disk tells its own reason.
        for (qint64 done = 0; !skip && done < task.piece.size();) {
            const qint64 written = file->write(task.piece.constData() + done, task.piece.size() - done);
            if (written <= 0) {
                lastFailureForRoom = file->error() == QFileDevice::ResourceError;
                return file->errorString();
            }
            done += written;
        }
        return QString();
    case Kind::Job:
        return skip ? QString() : task.job(*file);
    case Kind::Complete: {
        QString failure;
        // QFile may still hold buffered bytes, so a full disk can show only at this flush, before
        // the file counts as complete.
        if (!failedBefore && !file->flush()) {
            lastFailureForRoom = file->error() == QFileDevice::ResourceError;
            failure = file->errorString();
        }
        // After an earlier failure nothing new is reported, as the first reason is already kept.
        if (failedBefore || !failure.isEmpty())
            closeFailed();
        else
            file->close();
        return failure;
    }
    case Kind::Abandon:
        closeFailed();
        return QString();
    }
    return QString();
}

// A kept file holds what arrived; one that holds nothing is no use to keep.
void DiskWriter::closeFailed()
{
    // The size is taken while the file is open, and the removal follows the close.
    const bool empty = file->size() == 0;
    file->close();
    if (!keepOnFailure || empty)
        file->remove();
}
