#include "requestlog.h"

#include "incoming.h"

#include <QJsonDocument>
#include <QJsonObject>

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

void RequestLog::record(const Incoming &request)
{
    const QJsonObject entry{
        {"method", text(request.method)},
        {"path", text(request.path)},
        {"query", toObject(request.query)},
        {"form", toObject(request.form)},
        {"headers", toObject(request.headers)},
    };
    std::lock_guard<std::mutex> lock(mutex);
    requests.append(entry);
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    requests = QJsonArray();
}

QByteArray RequestLog::toJson()
{
    std::lock_guard<std::mutex> lock(mutex);
    return QJsonDocument(requests).toJson(QJsonDocument::Compact);
}
