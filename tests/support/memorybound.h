#pragma once

#include <QtGlobal>

// A program built with AddressSanitizer carries shadow memory, red zones around every block
// and a quarantine of freed blocks (32 MB in scripts/run-sanitized-tests.sh): its resident
// memory comes to up to twice a normal build's. A body without end still passes such a
// bound within seconds.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIX_TESTS_UNDER_ASAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TAVRIX_TESTS_UNDER_ASAN)
constexpr qint64 sanitizerMemoryFactor = 2;
#else
constexpr qint64 sanitizerMemoryFactor = 1;
#endif

// A bound on the peak resident memory of a program a test runs, given for a normal build.
constexpr qint64 residentMemoryBound(qint64 normalBound)
{
    return normalBound * sanitizerMemoryFactor;
}
