#pragma once

#include "validators.h"

#include <httplib.h>

#include <cstdint>

// What a request's Range and If-Range headers make of a reply of `size` bytes.
struct RangePlan {
    enum Kind {
        Whole, // no Range, a unit other than bytes, several ranges, or an If-Range of another version: 200
        Partial, // 206 with the one range in `ranges`
        Unsatisfiable, // 416 with "Content-Range: bytes */size"
    };
    Kind kind = Whole;
    httplib::Ranges ranges; // first and last byte of each, both inside the reply
};

// Only a file's reply, which has validators, is cut into ranges.
RangePlan planRanges(const httplib::Request &request, const Validators &validators, std::uint64_t size);

// The ranges the library cuts the response into as it writes it. It applies the ones it parsed
// to whatever the handler answers, error pages included, and neither clamps nor refuses them,
// so every handler that answers a request settles them here: none, or those of a plan.
void useRanges(const httplib::Request &request, httplib::Ranges ranges);
