#pragma once

#include "body.h"

#include <string>

namespace httplib {
struct Response;
}
struct Rule;

// What a route answers, before any misbehaviour is applied.
struct Reply {
    int status = 200;
    std::string contentType;
    Body body;
};

Reply textReply(int status, const std::string &contentType, std::string text);
Reply notFound();

// Puts the reply, bent by the rule, into the response. A body of known size always goes out
// with a Content-Length of its full size, so a cut body is visibly shorter than announced.
// `target` is the request target as received, for an error page that echoes it.
void respond(Reply reply, const Rule &rule, const std::string &target, httplib::Response &response);
