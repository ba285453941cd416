#pragma once

#include <QByteArray>
#include <QJsonArray>

#include <mutex>

struct Incoming;

// The requests received since start or the last reset, for tests to inspect.
class RequestLog
{
public:
    void record(const Incoming &request);
    void clear();
    // A JSON array, oldest first.
    QByteArray toJson();

private:
    std::mutex mutex;
    QJsonArray requests;
};
