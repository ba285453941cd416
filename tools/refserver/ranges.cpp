#include "ranges.h"

#include <algorithm>
#include <cctype>

namespace {

// The unit in any case, as units are named; the library knows only "bytes=".
bool isBytesUnit(const std::string &range)
{
    static const std::string unit = "bytes=";
    return range.size() >= unit.size()
           && std::equal(unit.begin(), unit.end(), range.begin(),
                         [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

RangePlan planRanges(const httplib::Request &request, const Validators &validators, std::uint64_t size)
{
    RangePlan plan;
    const std::string range = request.get_header_value("Range");
    if (validators.empty() || !isBytesUnit(range))
        return plan;
    if (request.has_header("If-Range") && !validators.matchIfRange(request.get_header_value("If-Range")))
        return plan;

    // As a web server does it: a range that starts past the end is left out, one that ends
    // past it is cut at the end, and a header with nothing left, or a malformed one, is refused.
    plan.kind = RangePlan::Unsatisfiable;
    httplib::Ranges asked;
    if (!httplib::detail::parse_range_header("bytes=" + range.substr(6), asked))
        return plan;
    const auto length = static_cast<ssize_t>(size);
    for (auto [first, last] : asked) {
        if (first < 0 && last < 0)
            return plan;
        if (first < 0) {
            if (last == 0)
                continue;
            first = std::max<ssize_t>(0, length - last);
            last = length - 1;
        } else if (last < 0 || last >= length) {
            last = length - 1;
        }
        if (first >= length || first > last)
            continue;
        plan.ranges.emplace_back(first, last);
    }
    // Several ranges get the whole file, as a server may answer them: the library's multipart
    // answer gives the parts a total size of 0.
    if (plan.ranges.size() > 1)
        plan = RangePlan();
    else if (!plan.ranges.empty())
        plan.kind = RangePlan::Partial;
    return plan;
}

void useRanges(const httplib::Request &request, httplib::Ranges ranges)
{
    // The request is the library's own, not const where it lives; handlers only see it const.
    const_cast<httplib::Request &>(request).ranges = std::move(ranges);
}
