#include "timeleftestimate.h"

#include <cmath>

namespace {

constexpr qint64 windowMs = 10000;
constexpr qint64 sampleSpacingMs = 100;
// Less than this gives a pace that is mostly noise.
constexpr qint64 shortestSpanMs = 1000;

} // namespace

void TimeLeftEstimate::add(qint64 elapsedMs, qint64 bytesReceived)
{
    // A download that started over counts afresh.
    if (!samples.empty() && bytesReceived < samples.back().second)
        samples.clear();
    if (!samples.empty() && elapsedMs - samples.back().first < sampleSpacingMs) {
        samples.back().second = bytesReceived;
        return;
    }
    samples.emplace_back(elapsedMs, bytesReceived);
    while (samples.size() > 2 && elapsedMs - samples[1].first >= windowMs)
        samples.pop_front();
}

qint64 TimeLeftEstimate::secondsLeft(qint64 bytesTotal) const
{
    if (bytesTotal <= 0 || samples.size() < 2)
        return -1;
    const qint64 span = samples.back().first - samples.front().first;
    const qint64 gained = samples.back().second - samples.front().second;
    if (span < shortestSpanMs || gained <= 0)
        return -1;
    const qint64 left = qMax<qint64>(0, bytesTotal - samples.back().second);
    return qint64(std::ceil(double(left) * span / gained / 1000.0));
}
