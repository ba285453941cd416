#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// What tells one version of a served file from another, as a client sends it back in If-Range
// to resume a download. Empty for replies that are no file.
struct Validators {
    std::string etag; // a strong tag, quotes included
    std::string lastModified; // an HTTP date

    bool empty() const { return etag.empty(); }
    // True when an If-Range value names this version: the same tag, or the same date as sent.
    bool matchIfRange(const std::string &ifRange) const;
};

// The tag changes with the size and with every write (the modification time in nanoseconds).
Validators validatorsOf(std::uint64_t size, const struct timespec &modified);
