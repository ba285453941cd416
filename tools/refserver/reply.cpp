#include "reply.h"

#include "rules.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

const char *const badGatewayPage = "<html><head><title>502 Bad Gateway</title></head>"
                                   "<body>The upstream server did not answer.</body></html>";
// Pieces of an endless body: big enough to fill a client quickly.
constexpr std::size_t endlessPiece = 64 * 1024;

// What some web servers answer for a missing page: the target quoted as it came, unescaped.
std::string echoPage(const std::string &target)
{
    return "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1><p>The requested URL " + target
           + " was not found on this server.</p></body></html>";
}

void pause(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The body again and again, for as long as the client reads; a byte at a time when dripping.
void setEndlessBody(Body body, const Rule &rule, const std::string &contentType, httplib::Response &response)
{
    if (body.size() == 0)
        body = Body(std::string(endlessPiece, ' '));
    const int dripMs = rule.dripMs;
    response.set_content_provider(contentType, [body = std::move(body), dripMs](size_t offset, httplib::DataSink &sink) {
        pause(dripMs);
        const std::uint64_t within = offset % body.size();
        const std::uint64_t length = dripMs > 0 ? 1 : std::min<std::uint64_t>(endlessPiece, body.size() - within);
        return body.send(within, length, sink);
    });
}

} // namespace

Reply textReply(int status, const std::string &contentType, std::string text)
{
    return Reply{status, contentType, Body(std::move(text))};
}

Reply notFound()
{
    return textReply(404, "text/plain; charset=utf-8", "Not found.\n");
}

void respond(Reply reply, const Rule &rule, const std::string &target, httplib::Response &response)
{
    if (rule.html)
        reply = textReply(502, "text/html", badGatewayPage);
    if (rule.echo)
        reply = textReply(404, "text/html", echoPage(target));
    if (rule.empty)
        reply = textReply(200, reply.contentType, std::string());
    if (rule.body)
        reply.body = Body(*rule.body);
    if (rule.gzipBomb > 0) {
        reply.body = Body::gzipBomb(std::uint64_t(rule.gzipBomb));
        response.set_header("Content-Encoding", "gzip");
    }
    if (rule.status != 0)
        reply.status = rule.status;
    if (!rule.setCookie.empty())
        response.set_header("Set-Cookie", rule.setCookie);

    response.status = reply.status;
    if (rule.endless)
        return setEndlessBody(std::move(reply.body), rule, reply.contentType, response);
    const std::uint64_t size = reply.body.size();
    if (size == 0) {
        response.set_content(std::string(), reply.contentType);
        return;
    }
    const std::uint64_t limit = rule.cutAfter >= 0 ? std::min(size, std::uint64_t(rule.cutAfter)) : size;
    const int dripMs = rule.dripMs;
    // Returning false makes the library drop the connection, which is how a cut is made.
    const auto provide = [body = std::move(reply.body), limit, dripMs](size_t offset, size_t length,
                                                                       httplib::DataSink &sink) {
        pause(dripMs);
        const std::uint64_t piece = dripMs > 0 ? 1 : std::min<std::uint64_t>(length, limit - std::min<std::uint64_t>(offset, limit));
        return offset < limit && body.send(offset, piece, sink);
    };
    response.set_content_provider(size_t(size), reply.contentType, provide);
}
