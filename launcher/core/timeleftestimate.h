#pragma once

#include <QtGlobal>

#include <deque>
#include <utility>

// The time a download still needs at the pace of its last few seconds: steadier than the
// speed between two progress reports, yet quick to follow a line that speeds up or slows down.
class TimeLeftEstimate
{
public:
    // Notes that bytesReceived of the file had arrived elapsedMs after the download began.
    void add(qint64 elapsedMs, qint64 bytesReceived);
    // Seconds until bytesTotal have arrived, rounded up; -1 while the pace is not yet known or
    // the size is not told.
    qint64 secondsLeft(qint64 bytesTotal) const;

private:
    // (milliseconds, bytes received), at least a tenth of a second apart.
    std::deque<std::pair<qint64, qint64>> samples;
};
