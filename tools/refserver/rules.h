#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// How requests for one path misbehave. The default rule is normal behaviour.
struct Rule {
    int delayMs = 0;
    int status = 0; // non-zero: answer this status instead
    bool html = false; // answer a 502 error page of a web server
    bool empty = false; // answer 200 with an empty body
    std::int64_t cutAfter = -1; // >= 0: send only this many body bytes, then close
};

// Reads a rule from its JSON text; false with a reason in `error` when it is not a valid rule.
bool parseRule(const std::string &json, std::string &path, Rule &rule, std::string &error);

// The rules in force, by request path. Safe to use from several threads.
class RuleBook
{
public:
    void set(const std::string &path, const Rule &rule);
    void clear();
    Rule find(const std::string &path);

private:
    std::mutex mutex;
    std::map<std::string, Rule> rules;
};
