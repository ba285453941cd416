#pragma once

#include "body.h"
#include "validators.h"

#include <cstdint>
#include <functional>
#include <string>

namespace httplib {
struct Request;
struct Response;
}
struct Rule;

// What a route answers, before any misbehaviour is applied.
struct Reply {
    int status = 200;
    std::string contentType;
    Body body;
    Validators validators; // a file's: with them the reply can be asked for in ranges
};

// Told the body bytes handed to the connection so far, before each piece goes out.
using SentCounter = std::function<void(std::uint64_t)>;

Reply textReply(int status, const std::string &contentType, std::string text);
Reply notFound();

// Puts the reply, bent by the rule, into the response; a file's 200 as the ranges of the request
// ask (206 or 416), with its ETag and Last-Modified. A body of known size always goes out with
// a Content-Length of its full size (of the range), so a cut body is visibly shorter than
// announced; a cut counts the bytes of this reply's body.
void respond(Reply reply, const Rule &rule, const httplib::Request &request, httplib::Response &response,
             const SentCounter &countSent);
