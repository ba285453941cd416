/*
 * Lets a test steer the running server over HTTP: rules go in, the request record comes out, and
 * the server information can be swapped. The handlers are registered directly, not through
 * served(), so control requests are neither recorded nor subject to rules. They hold the shared
 * state by reference, so it must outlive the server. The specific routes must stay ahead of the
 * /control/ patterns at the end, which would otherwise match first.
 */
#include "routes.h"

#include "serverstate.h"

#include <QJsonDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

const char *const textType = "text/plain; charset=utf-8";

void answer(const httplib::Request &request, httplib::Response &response, int status, const std::string &text)
{
    response.status = status;
    response.set_content(text + "\n", textType);
    logAnswer(request.method, request.path, status, status == 200 ? std::string() : text);
}

} // namespace

void addControlRoutes(httplib::Server &server, ServerState &state)
{
    server.Post("/control/rule", [&state](const httplib::Request &request, httplib::Response &response) {
        std::string path;
        Rule rule;
        std::string error;
        if (!parseRule(request.body, path, rule, error))
            return answer(request, response, 400, error);
        // Replaces the whole rule for this path: keys left out of the new JSON get their defaults,
        // not the earlier rule's values.
        state.rules.set(path, rule);
        answer(request, response, 200, "rule set for " + path);
    });

    server.Post("/control/reset", [&state](const httplib::Request &request, httplib::Response &response) {
        // This also moves the rule book's generation on, which releases requests held by a silent
        // rule. Accounts and replaced server information outlast a reset.
        state.rules.clear();
        state.requests.clear();
        answer(request, response, 200, "reset");
    });

    server.Get("/control/requests", [&state](const httplib::Request &request, httplib::Response &response) {
        response.set_content(state.requests.toJson().toStdString(), "application/json");
        logAnswer(request.method, request.path, 200);
    });

    server.Post("/control/serverinfo", [&state](const httplib::Request &request, httplib::Response &response) {
        if (!QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).isObject())
            return answer(request, response, 400, "server information is a JSON object");
        // The text is kept as received, not serialised again, so clients get the test's exact
        // bytes.
        state.serverInfo.replace(request.body);
        answer(request, response, 200, "server information replaced");
    });

    // For starters that cannot signal us (a Windows test under Wine): the answer goes out
    // first, then the server ends as on SIGTERM.
    server.Post("/control/stop", [](const httplib::Request &request, httplib::Response &response) {
        answer(request, response, 200, "stopping");
        std::thread([] {
            // The handler must return before the library can send the answer, so the exit waits on
            // a thread of its own.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::fprintf(stderr, "refserver: stopped on request\n");
            std::fflush(stderr);
            std::_Exit(0);
        }).detach();
    });

    // Mistyped control requests fail loudly instead of landing in the request record.
    const auto unknown = [](const httplib::Request &request, httplib::Response &response) {
        answer(request, response, 404, "unknown control request " + request.method + " " + request.path);
    };
    server.Get("/control/.*", unknown);
    server.Post("/control/.*", unknown);
}
