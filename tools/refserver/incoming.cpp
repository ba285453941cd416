#include "incoming.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace {

// Headers that the HTTP library adds itself; no client sent them.
bool isLibraryHeader(const std::string &name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

bool isFormBody(const httplib::Request &request)
{
    std::string type = request.get_header_value("Content-Type");
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

} // namespace

Incoming Incoming::from(const httplib::Request &request)
{
    Incoming incoming;
    incoming.method = request.method;
    incoming.path = request.path;
    const size_t question = request.target.find('?');
    if (question != std::string::npos)
        incoming.query = parseFormFields(request.target.substr(question + 1));
    if (isFormBody(request))
        incoming.form = parseFormFields(request.body);
    for (const auto &[name, headerValue] : request.headers) {
        if (isLibraryHeader(name))
            continue;
        const auto [it, added] = incoming.headers.emplace(name, headerValue);
        if (!added)
            it->second += ", " + headerValue;
    }
    return incoming;
}

std::string Incoming::value(const Fields &fields, const std::string &key)
{
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}
