#include "rules.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr int longestDelayMs = 10 * 60 * 1000;

bool readInteger(const QJsonValue &value, double lowest, double highest, std::int64_t &result)
{
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number) || number < lowest || number > highest)
        return false;
    result = std::int64_t(number);
    return true;
}

} // namespace

bool parseRule(const std::string &json, std::string &path, Rule &rule, std::string &error)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    if (!document.isObject()) {
        error = "a rule is a JSON object";
        return false;
    }
    const QJsonObject object = document.object();
    rule = Rule();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        std::int64_t number = 0;
        bool valid = true;
        const char *expected = "";
        if (key == "path") {
            expected = "a text starting with /";
            valid = value.isString() && value.toString().startsWith('/');
            path = value.toString().toStdString();
        } else if (key == "delayMs") {
            expected = "a whole number of milliseconds from 0 to 600000";
            valid = readInteger(value, 0, longestDelayMs, number);
            rule.delayMs = int(number);
        } else if (key == "status") {
            expected = "0 or an HTTP status from 100 to 599";
            valid = readInteger(value, 0, 599, number) && (number == 0 || number >= 100);
            rule.status = int(number);
        } else if (key == "html" || key == "empty") {
            expected = "true or false";
            valid = value.isBool();
            (key == "html" ? rule.html : rule.empty) = value.toBool();
        } else if (key == "cutAfter") {
            expected = "-1 or a whole number of bytes";
            valid = readInteger(value, -1, 9.0e15, number);
            rule.cutAfter = number;
        } else {
            error = "unknown rule key \"" + key.toStdString() + "\"";
            return false;
        }
        if (!valid) {
            error = "\"" + key.toStdString() + "\" must be " + expected;
            return false;
        }
    }
    if (!object.contains("path")) {
        error = "a rule needs a \"path\"";
        return false;
    }
    if (rule.html && rule.empty) {
        error = "\"html\" and \"empty\" exclude each other";
        return false;
    }
    return true;
}

void RuleBook::set(const std::string &path, const Rule &rule)
{
    std::lock_guard<std::mutex> lock(mutex);
    rules[path] = rule;
}

void RuleBook::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    rules.clear();
}

Rule RuleBook::find(const std::string &path)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = rules.find(path);
    return it == rules.end() ? Rule() : it->second;
}
