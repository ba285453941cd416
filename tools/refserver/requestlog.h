#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <deque>
#include <mutex>

struct Incoming;

// The latest requests received since start or the last reset, for tests to inspect. A ring:
// the oldest go once it holds `capacity`, so a long benchmark never grows the server.
class RequestLog
{
public:
    static constexpr std::size_t capacity = 4096;

    // Returns the number that names the request for its answer.
    std::uint64_t record(const Incoming &request);
    // The status of the answer, once it is made.
    void answered(std::uint64_t number, int status);
    // The body bytes handed to the connection so far.
    void sent(std::uint64_t number, std::uint64_t bytes);
    void clear();
    // A JSON array, oldest first: method, path, query, form, headers, status (0 until
    // answered) and bodyBytes.
    QByteArray toJson();

private:
    struct Entry {
        std::uint64_t number;
        QJsonObject request;
        int status = 0;
        std::uint64_t bodyBytes = 0;
    };
    // The entry of a request still in the ring; null after it went or after a reset.
    Entry *find(std::uint64_t number);

    std::mutex mutex;
    std::deque<Entry> entries;
    std::uint64_t next = 0;
};
