/*
 * Turns a test's JSON into a Rule and keeps the rules in force by path. parseRule checks each
 * key's type and range first, then the combinations that contradict each other, and the first
 * failure ends it with a reason. RuleBook guards its map and change counter with one mutex and
 * hands out copies, so a request keeps the rule it found even if the book changes meanwhile.
 * Requests held by a silent rule poll the counter to learn of a change.
 */
#include "rules.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// The error texts in parseRule spell these limits out as 600000 and 60000, so change both
// together.
constexpr int longestDelayMs = 10 * 60 * 1000;
constexpr int longestDripMs = 60 * 1000;
// 1 TiB of zeros: far more than any client takes in, still a small body (about 1 GiB).
constexpr double largestBomb = 1099511627776.0;

// Accepts 5 or 5.0 but not 2.5 or "5". On failure the result is left alone, so the caller's 0
// stands. JSON numbers are doubles here, so bounds must stay below 2^53 for whole numbers to be
// exact.
bool readInteger(const QJsonValue &value, double lowest, double highest, std::int64_t &result)
{
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number) || number < lowest || number > highest)
        return false;
    result = std::int64_t(number);
    return true;
}

// A header value must stay on its line.
bool isHeaderValue(const QString &text)
{
    // A carriage return or line feed would end the header and start another. Tabs are refused too;
    // characters beyond ASCII pass.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// Anything but a JSON boolean is refused, 0 and 1 included; the result is then false.
bool readBool(const QJsonValue &value, bool &result)
{
    result = value.toBool();
    return value.isBool();
}

} // namespace

// On failure the path and rule may be partly filled, so the caller must drop them.
bool parseRule(const std::string &json, std::string &path, Rule &rule, std::string &error)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    if (!document.isObject()) {
        error = "a rule is a JSON object";
        return false;
    }
    const QJsonObject object = document.object();
    // Starts from the defaults, so nothing the caller left in the rule survives for a missing key.
    rule = Rule();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        std::int64_t number = 0;
        bool valid = true;
        // The wording for the boolean keys; the others replace it before their check.
        const char *expected = "true or false";
        if (key == "path") {
            expected = "a text starting with / (ending in * for every path that starts so)";
            valid = value.isString() && value.toString().startsWith('/');
            path = value.toString().toStdString();
        } else if (key == "delayMs") {
            expected = "a whole number of milliseconds from 0 to 600000";
            valid = readInteger(value, 0, longestDelayMs, number);
            rule.delayMs = int(number);
        } else if (key == "status") {
            expected = "0 or an HTTP status from 100 to 599";
            // The range alone would let 1 to 99 through, so 50 is refused by the second test.
            valid = readInteger(value, 0, 599, number) && (number == 0 || number >= 100);
            rule.status = int(number);
        } else if (key == "html") {
            valid = readBool(value, rule.html);
        } else if (key == "empty") {
            valid = readBool(value, rule.empty);
        } else if (key == "echo") {
            valid = readBool(value, rule.echo);
        } else if (key == "body") {
            expected = "a text";
            valid = value.isString();
            rule.body = value.toString().toStdString();
        } else if (key == "endless") {
            valid = readBool(value, rule.endless);
        } else if (key == "silent") {
            valid = readBool(value, rule.silent);
        } else if (key == "cutAfter") {
            expected = "-1 or a whole number of bytes";
            valid = readInteger(value, -1, 9.0e15, number);
            rule.cutAfter = number;
        } else if (key == "gzipBomb") {
            expected = "0 or a whole number of bytes up to 1 TiB";
            valid = readInteger(value, 0, largestBomb, number);
            rule.gzipBomb = number;
        } else if (key == "dripMs") {
            expected = "a whole number of milliseconds from 0 to 60000";
            valid = readInteger(value, 0, longestDripMs, number);
            rule.dripMs = int(number);
        } else if (key == "setCookie") {
            expected = "a text on one line";
            valid = value.isString() && isHeaderValue(value.toString());
            rule.setCookie = value.toString().toStdString();
        } else {
            error = "unknown rule key \"" + key.toStdString() + "\"";
            return false;
        }
        // For example, a delayMs of 2.5 gives: "delayMs" must be a whole number of milliseconds
        // from 0 to 600000.
        if (!valid) {
            error = "\"" + key.toStdString() + "\" must be " + expected;
            return false;
        }
    }
    if (!object.contains("path")) {
        error = "a rule needs a \"path\"";
        return false;
    }
    // A flag given as false does not count, but a body does even when its text is empty, so an
    // empty body together with "echo": true is refused.
    if (int(rule.html) + int(rule.empty) + int(rule.echo) + int(rule.body.has_value()) > 1) {
        error = "\"html\", \"empty\", \"echo\" and \"body\" exclude each other";
        return false;
    }
    if (rule.gzipBomb > 0 && (rule.endless || rule.empty || rule.body || rule.cutAfter >= 0)) {
        error = "\"gzipBomb\" excludes \"endless\", \"empty\", \"body\" and \"cutAfter\"";
        return false;
    }
    // The path is known to be present here, so two keys are exactly "path" and "silent". With
    // "silent": false other keys are welcome.
    if (rule.silent && object.size() > 2) {
        error = "\"silent\" excludes every other key but \"path\"";
        return false;
    }
    return true;
}

void RuleBook::set(const std::string &path, const Rule &rule)
{
    std::lock_guard<std::mutex> lock(mutex);
    rules[path] = rule;
    // Counts even when the same rule is set again, and whichever path it is for, so any set
    // releases the requests held silently.
    ++changes;
}

void RuleBook::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    rules.clear();
    ++changes;
}

Rule RuleBook::find(const std::string &path)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto exact = rules.find(path);
    if (exact != rules.end())
        return exact->second;
    const Rule *longest = nullptr;
    std::size_t longestPrefix = 0;
    for (const auto &[rulePath, rule] : rules) {
        // Drops the last character, the star of a pattern. This needs a path that is not empty,
        // which parseRule ensures by asking for a leading slash.
        const std::size_t prefix = rulePath.size() - 1;
        if (rulePath.back() == '*' && path.compare(0, prefix, rulePath, 0, prefix) == 0
            && (longest == nullptr || prefix > longestPrefix)) {
            longest = &rule;
            longestPrefix = prefix;
        }
    }
    // Copied while the lock is still held, as the pointer leads into the map.
    return longest != nullptr ? *longest : Rule();
}

std::uint64_t RuleBook::generation()
{
    std::lock_guard<std::mutex> lock(mutex);
    return changes;
}
