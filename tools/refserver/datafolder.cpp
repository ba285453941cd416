#include "datafolder.h"

#include <map>

namespace {

bool leavesFolder(const std::string &name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string contentTypeOf(const std::string &name)
{
    static const std::map<std::string, std::string> types{
        {"xml", "application/xml"}, {"json", "application/json"}, {"png", "image/png"},
        {"jpg", "image/jpeg"},      {"txt", "text/plain"},        {"zip", "application/zip"},
    };
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const auto it = types.find(name.substr(dot + 1));
        if (it != types.end())
            return it->second;
    }
    return "application/octet-stream";
}

} // namespace

Reply fileReply(const std::string &folder, const std::string &name)
{
    if (leavesFolder(name))
        return notFound();
    std::optional<Body> body = Body::file(folder + "/" + name);
    if (!body)
        return notFound();
    const Validators validators = validatorsOf(body->size(), *body->fileModified());
    return Reply{200, contentTypeOf(name), std::move(*body), validators};
}
