#include "reply.h"

#include "rules.h"

#include <httplib.h>

#include <algorithm>

namespace {

const char *const badGatewayPage = "<html><head><title>502 Bad Gateway</title></head>"
                                   "<body>The upstream server did not answer.</body></html>";

} // namespace

Reply textReply(int status, const std::string &contentType, std::string text)
{
    return Reply{status, contentType, Body(std::move(text))};
}

Reply notFound()
{
    return textReply(404, "text/plain; charset=utf-8", "Not found.\n");
}

void respond(Reply reply, const Rule &rule, httplib::Response &response)
{
    if (rule.html)
        reply = textReply(502, "text/html", badGatewayPage);
    if (rule.empty)
        reply = textReply(200, reply.contentType, std::string());
    if (rule.status != 0)
        reply.status = rule.status;

    response.status = reply.status;
    const std::uint64_t size = reply.body.size();
    if (size == 0) {
        response.set_content(std::string(), reply.contentType);
        return;
    }
    const std::uint64_t limit = rule.cutAfter >= 0 ? std::min(size, std::uint64_t(rule.cutAfter)) : size;
    // Returning false makes the library drop the connection, which is how a cut is made.
    const auto provide = [body = std::move(reply.body), limit](size_t offset, size_t length,
                                                               httplib::DataSink &sink) {
        return offset < limit && body.send(offset, std::min<std::uint64_t>(length, limit - offset), sink);
    };
    response.set_content_provider(size_t(size), reply.contentType, provide);
}
