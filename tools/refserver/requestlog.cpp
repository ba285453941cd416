#include "requestlog.h"

#include "incoming.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString text(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

QJsonObject toObject(const Fields &fields)
{
    QJsonObject object;
    for (const auto &[key, value] : fields)
        object.insert(text(key), text(value));
    return object;
}

} // namespace

std::uint64_t RequestLog::record(const Incoming &request)
{
    QJsonObject entry{
        {"method", text(request.method)},
        {"path", text(request.path)},
        {"query", toObject(request.query)},
        {"form", toObject(request.form)},
        {"headers", toObject(request.headers)},
    };
    std::lock_guard<std::mutex> lock(mutex);
    if (entries.size() == capacity)
        entries.pop_front();
    entries.push_back(Entry{next, std::move(entry)});
    return next++;
}

RequestLog::Entry *RequestLog::find(std::uint64_t number)
{
    // Numbers grow by one from entry to entry, so the place follows from the first number.
    if (entries.empty() || number < entries.front().number || number - entries.front().number >= entries.size())
        return nullptr;
    return &entries[std::size_t(number - entries.front().number)];
}

void RequestLog::answered(std::uint64_t number, int status)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (Entry *entry = find(number))
        entry->status = status;
}

void RequestLog::sent(std::uint64_t number, std::uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (Entry *entry = find(number))
        entry->bodyBytes = bytes;
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
}

QByteArray RequestLog::toJson()
{
    QJsonArray array;
    std::lock_guard<std::mutex> lock(mutex);
    for (const Entry &entry : entries) {
        QJsonObject object = entry.request;
        object.insert("status", entry.status);
        object.insert("bodyBytes", double(entry.bodyBytes));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
