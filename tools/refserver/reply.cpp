#include "reply.h"

#include "ranges.h"
#include "rules.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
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
void setEndlessBody(Body body, const Rule &rule, const std::string &contentType, httplib::Response &response,
                    const SentCounter &countSent)
{
    if (body.size() == 0)
        body = Body(std::string(endlessPiece, ' '));
    const int dripMs = rule.dripMs;
    response.set_content_provider(contentType, [body = std::move(body), dripMs, countSent](size_t offset, httplib::DataSink &sink) {
        pause(dripMs);
        const std::uint64_t within = offset % body.size();
        const std::uint64_t length = dripMs > 0 ? 1 : std::min<std::uint64_t>(endlessPiece, body.size() - within);
        countSent(offset + length);
        return body.send(within, length, sink);
    });
}

// A file's 200 becomes what the request's ranges ask for; its validators go with the file's bytes.
void applyRanges(Reply &reply, const httplib::Request &request, httplib::Response &response)
{
    const std::uint64_t size = reply.body.size();
    const RangePlan plan = planRanges(request, reply.validators, size);
    if (plan.kind == RangePlan::Unsatisfiable) {
        response.set_header("Content-Range", "bytes */" + std::to_string(size));
        reply = textReply(416, "text/plain; charset=utf-8", "Range not satisfiable.\n");
        return;
    }
    response.set_header("ETag", reply.validators.etag);
    response.set_header("Last-Modified", reply.validators.lastModified);
    if (plan.kind == RangePlan::Whole) {
        response.set_header("Accept-Ranges", "bytes");
        return;
    }
    reply.status = 206;
    // The library writes the range's Content-Range and Content-Length and asks for its bytes.
    useRanges(request, plan.ranges);
}

} // namespace

Reply textReply(int status, const std::string &contentType, std::string text)
{
    return Reply{status, contentType, Body(std::move(text)), {}};
}

Reply notFound()
{
    return textReply(404, "text/plain; charset=utf-8", "Not found.\n");
}

void respond(Reply reply, const Rule &rule, const httplib::Request &request, httplib::Response &response,
             const SentCounter &countSent)
{
    useRanges(request, {});
    if (rule.html)
        reply = textReply(502, "text/html", badGatewayPage);
    if (rule.echo)
        reply = textReply(404, "text/html", echoPage(request.target));
    if (rule.empty)
        reply = textReply(200, reply.contentType, std::string());
    if (rule.body) {
        reply.body = Body(*rule.body);
        reply.validators = Validators();
    }
    if (rule.gzipBomb > 0) {
        reply.body = Body::gzipBomb(std::uint64_t(rule.gzipBomb));
        reply.validators = Validators();
        response.set_header("Content-Encoding", "gzip");
    }
    if (rule.status != 0)
        reply.status = rule.status;
    if (!rule.setCookie.empty())
        response.set_header("Set-Cookie", rule.setCookie);

    if (rule.endless) {
        response.status = reply.status;
        return setEndlessBody(std::move(reply.body), rule, reply.contentType, response, countSent);
    }
    if (reply.status == 200 && !reply.validators.empty())
        applyRanges(reply, request, response);
    response.status = reply.status;
    const std::uint64_t size = reply.body.size();
    if (size == 0) {
        response.set_content(std::string(), reply.contentType);
        return;
    }
    const std::uint64_t cut = rule.cutAfter >= 0 ? std::uint64_t(rule.cutAfter) : size;
    const int dripMs = rule.dripMs;
    auto sent = std::make_shared<std::uint64_t>(0);
    // Returning false makes the library drop the connection, which is how a cut is made.
    const auto provide = [body = std::move(reply.body), cut, dripMs, sent, countSent](size_t offset, size_t length,
                                                                                      httplib::DataSink &sink) {
        pause(dripMs);
        if (*sent >= cut)
            return false;
        const std::uint64_t piece = dripMs > 0 ? 1 : std::min<std::uint64_t>({length, cut - *sent, Body::pieceSize});
        *sent += piece;
        countSent(*sent);
        return body.send(offset, piece, sink);
    };
    response.set_content_provider(size_t(size), reply.contentType, provide);
}
