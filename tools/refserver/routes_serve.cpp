#include "routes.h"

#include "serverstate.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

httplib::Server::Handler served(ServerState &state, Route route)
{
    return [&state, route = std::move(route)](const httplib::Request &request, httplib::Response &response) {
        const Incoming incoming = Incoming::from(request);
        state.requests.record(incoming);
        const Rule rule = state.rules.find(incoming.path);
        if (rule.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
        respond(route(incoming), rule, response);
        logAnswer(incoming.method, incoming.path, response.status,
                  rule.cutAfter >= 0 ? "cut after " + std::to_string(rule.cutAfter) + " bytes" : std::string());
    };
}

void logAnswer(const std::string &method, const std::string &path, int status, const std::string &note)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(stderr, "refserver: %s %s -> %d%s%s\n", method.c_str(), path.c_str(), status,
                 note.empty() ? "" : ", ", note.c_str());
}

void addFallbackRoutes(httplib::Server &server, ServerState &state)
{
    const Route nothingHere = [](const Incoming &) { return notFound(); };
    server.Get(".*", served(state, nothingHere));
    server.Post(".*", served(state, nothingHere));
}
