#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

// Hashes the files of upcoming manifest records on worker threads while the check deals
// with the current one, so an unchanged folder is read in parallel. Results are handed
// out strictly in record order, and one computed ahead is used only when no earlier
// record has changed that file since it was queued.
class HashAhead
{
public:
    // Looks at least leastWindow records ahead, more with more threads to hash on.
    explicit HashAhead(int leastWindow = 4);
    // Cancels what has not started and waits, with the window live, for what has.
    ~HashAhead();
    HashAhead(const HashAhead &) = delete;
    HashAhead &operator=(const HashAhead &) = delete;

    bool wantsMore() const;
    // Queues the file of an upcoming record; record numbers only grow. The result may be
    // outdated by the time its record comes: only md5() tells the current one.
    QFuture<QString> schedule(int recordNumber, const QString &path);
    // The MD5 of the current record's file, waiting for it with the window live.
    QString md5(int recordNumber, const QString &path);
    // To be called before the file at path is deleted or written.
    void changing(const QString &path);

private:
    struct Job
    {
        int recordNumber;
        QString path;
        QString location;
        quint64 queuedAt;
        QFuture<QString> future;
    };

    static QString locationKey(const QString &path);
    bool isCurrent(const Job &job) const;
    void retire(Job job);
    void waitForStarted(const QString &location);

    QList<Job> ahead;
    // Jobs passed over or cancelled; a worker may still be reading their file.
    QList<Job> retired;
    QHash<QString, quint64> changedAt;
    quint64 generation = 0;
    const int window;
};
