#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Writes one download's file on a thread of its own, job after job in the order they were
// handed over, so that no write holds up the window however slow the disk. The owner stops
// taking bytes from the network while pendingBytes() is high, which bounds what waits in memory.
class DiskWriter
{
public:
    // Returns the reason of a failure, empty on success.
    using Job = std::function<QString(QFile &file)>;

    // Takes an open file. `wake` runs on the writer thread after every job and may only post
    // to the owner's thread. With keepOnFailure the file stays, as written, when anything fails,
    // unless it is empty.
    DiskWriter(std::unique_ptr<QFile> file, bool keepOnFailure, std::function<void()> wake);
    // Stops after the job at hand, dropping the others; the file stays as it is.
    ~DiskWriter();
    DiskWriter(const DiskWriter &) = delete;
    DiskWriter &operator=(const DiskWriter &) = delete;

    // Appends the piece to the file. After a failure pieces are dropped.
    void append(QByteArray piece);
    void run(Job job);
    // A buffer with room from a piece already written, so the next one is gathered without new
    // memory; a new empty one when none is spare.
    QByteArray spareBuffer();
    // Flushes and closes the file once everything handed over is done; a failure removes it
    // unless it is kept.
    void complete();
    // The transfer failed: a file that is kept gets what was handed over and is closed; any
    // other is closed and removed at once, what was not yet written dropped.
    void abandon();

    qint64 pendingBytes() const;
    // True once complete() or abandon() has run to its end.
    bool isFinished() const;
    // The first failure, for the player; empty while there was none.
    QString failure() const;
    // Whether that failure was the disk (or the user's quota) running out of room.
    bool failedForRoom() const;

private:
    enum class Kind { Piece, Job, Complete, Abandon };
    struct Task {
        Kind kind = Kind::Piece;
        QByteArray piece;
        Job job;
    };
    void enqueue(Task task);
    void work();
    QString perform(Task &task, bool skip, bool failedBefore);
    void closeFailed();

    std::unique_ptr<QFile> file;
    const bool keepOnFailure;
    const std::function<void()> wake;
    mutable std::mutex mutex;
    std::condition_variable wakeWriter;
    std::deque<Task> tasks;
    std::vector<QByteArray> spares;
    qint64 pending = 0;
    QString firstFailure;
    bool firstFailureForRoom = false;
    // Written by the writer thread only, before it takes the lock.
    bool lastFailureForRoom = false;
    bool dropping = false;
    bool stopping = false;
    bool finished = false;
    std::thread thread;
};
