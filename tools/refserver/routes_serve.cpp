#include "routes.h"

#include "ranges.h"
#include "serverstate.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// The longest a silent rule holds a request, as for the longest delay.
constexpr auto longestSilence = std::chrono::minutes(10);

// Holds a request without a byte in answer until the rules change, so a test's reset lets
// the worker go; the client has long given up by then.
void holdSilently(RuleBook &rules)
{
    const std::uint64_t generation = rules.generation();
    const auto end = std::chrono::steady_clock::now() + longestSilence;
    while (rules.generation() == generation && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::string noteOf(const Rule &rule)
{
    std::string note;
    const auto add = [&note](const std::string &part) { note += (note.empty() ? "" : ", ") + part; };
    if (rule.cutAfter >= 0)
        add("cut after " + std::to_string(rule.cutAfter) + " bytes");
    if (rule.endless)
        add("endless body");
    if (rule.gzipBomb > 0)
        add("gzip bomb of " + std::to_string(rule.gzipBomb) + " bytes");
    if (rule.dripMs > 0)
        add("a byte every " + std::to_string(rule.dripMs) + " ms");
    if (rule.echo)
        add("target echoed");
    if (!rule.setCookie.empty())
        add("cookie set");
    return note;
}

// The ranges a partial answer carries, for its log line.
std::string rangeNoteOf(const httplib::Request &request)
{
    std::string note;
    for (const auto &[first, last] : request.ranges)
        note += (note.empty() ? "bytes " : ",") + std::to_string(first) + "-" + std::to_string(last);
    return note;
}

} // namespace

httplib::Server::Handler served(ServerState &state, Route route)
{
    return [&state, route = std::move(route)](const httplib::Request &request, httplib::Response &response) {
        const Incoming incoming = Incoming::from(request);
        const std::uint64_t number = state.requests.record(incoming);
        const Rule rule = state.rules.find(incoming.path);
        if (rule.silent) {
            holdSilently(state.rules);
            useRanges(request, {});
            response.status = 504;
            state.requests.answered(number, response.status);
            logAnswer(incoming.method, incoming.path, response.status, "held silently until the rules changed");
            return;
        }
        if (rule.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
        respond(route(incoming), rule, request, response,
                [&state, number](std::uint64_t bytes) { state.requests.sent(number, bytes); });
        state.requests.answered(number, response.status);
        std::string note = noteOf(rule);
        const std::string range = rangeNoteOf(request);
        if (!range.empty())
            note = range + (note.empty() ? "" : ", ") + note;
        logAnswer(incoming.method, incoming.path, response.status, note);
    };
}

void logAnswer(const std::string &method, const std::string &path, int status, const std::string &note)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(stderr, "refserver: %s %s -> %d%s%s\n", method.c_str(), path.c_str(), status,
                 note.empty() ? "" : ", ", note.c_str());
    // A log file given with --log-file is fully buffered; its reader looks while we run.
    std::fflush(stderr);
}

void addFallbackRoutes(httplib::Server &server, ServerState &state)
{
    const Route nothingHere = [](const Incoming &) { return notFound(); };
    server.Get(".*", served(state, nothingHere));
    server.Post(".*", served(state, nothingHere));
}
