#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// How requests for one path misbehave. The default rule is normal behaviour.
struct Rule {
    int delayMs = 0;
    int status = 0; // non-zero: answer this status instead
    bool html = false; // answer a 502 error page of a web server
    bool empty = false; // answer 200 with an empty body
    std::int64_t cutAfter = -1; // >= 0: send only this many body bytes, then close
    bool echo = false; // answer a 404 error page that quotes the request target, query and all
    std::optional<std::string> body; // answer with this body instead of the route's
    bool endless = false; // the body repeats for ever, without a Content-Length
    std::int64_t gzipBomb = 0; // > 0: a gzip-encoded body that inflates to this many zero bytes
    int dripMs = 0; // > 0: the body goes out a byte at a time, this many milliseconds apart
    bool silent = false; // send not a byte until the rules change (at most 10 minutes), then a bare 504
    std::string setCookie; // non-empty: the reply carries a Set-Cookie header with this value
};

// Reads a rule from its JSON text; false with a reason in `error` when it is not a valid rule.
bool parseRule(const std::string &json, std::string &path, Rule &rule, std::string &error);

// The rules in force, by request path. A rule whose path ends in "*" is for every path that
// starts with what comes before it; a rule for the path itself goes first, then the longest
// such prefix. Safe to use from several threads.
class RuleBook
{
public:
    void set(const std::string &path, const Rule &rule);
    void clear();
    Rule find(const std::string &path);
    // Counts every change of the rules, so a request held by a rule can tell it was lifted.
    std::uint64_t generation();

private:
    std::mutex mutex;
    std::map<std::string, Rule> rules;
    std::uint64_t changes = 0;
};
