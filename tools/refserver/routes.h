#pragma once

#include "incoming.h"
#include "reply.h"

#include <httplib.h>

#include <functional>
#include <string>

struct ServerState;

using Route = std::function<Reply(const Incoming &)>;

// The handler for a served route: records the request, applies the rule for its path
// (delay first), answers and logs the answer.
httplib::Server::Handler served(ServerState &state, Route route);

// One line on stderr per answered request. Queries are left out: they carry password digests.
void logAnswer(const std::string &method, const std::string &path, int status, const std::string &note = {});

// DIR/content under /tavrix/ and DIR/files under /files/. They also take over the library's own
// refusal of a Range header it cannot parse (the server's error handler).
void addFileRoutes(httplib::Server &server, ServerState &state);
void addEngineRoutes(httplib::Server &server, ServerState &state);
void addControlRoutes(httplib::Server &server, ServerState &state);
// Answers 404 for every other path; added last, as routes match in the order they are added.
void addFallbackRoutes(httplib::Server &server, ServerState &state);
