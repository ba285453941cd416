/*
 * Derives a file's entity tag and HTTP date from its size and modification time, and compares them
 * with a client's If-Range value.
 */
#include "validators.h"

#include <cinttypes>
#include <cstdio>

namespace {

// The names of RFC 9110's dates, whatever the locale.
const char *const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string httpDate(std::time_t seconds)
{
    struct tm utc {};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", dayNames[utc.tm_wday], utc.tm_mday,
                  monthNames[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

} // namespace

bool Validators::matchIfRange(const std::string &ifRange) const
{
    // Without the first test, an empty If-Range would match a reply that is no file.
    return !empty() && (ifRange == etag || ifRange == lastModified);
}

Validators validatorsOf(std::uint64_t size, const struct timespec &modified)
{
    // A file of 255 bytes modified at 1 second and 5 nanoseconds gets the tag "3b9aca05-ff",
    // quotes included.
    const std::uint64_t nanoseconds = std::uint64_t(modified.tv_sec) * 1000000000u + std::uint64_t(modified.tv_nsec);
    char tag[48];
    std::snprintf(tag, sizeof tag, "\"%" PRIx64 "-%" PRIx64 "\"", nanoseconds, size);
    return Validators{tag, httpDate(modified.tv_sec)};
}
