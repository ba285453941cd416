#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Measures the longest gap between ticks of a 10 ms timer: how long the event loop was
// kept from running while it was alive.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        clock.start();
        connect(&timer, &QTimer::timeout, this, [this] {
            longest = qMax(longest, clock.restart());
        });
        timer.start(10);
    }
    qint64 longestStallMs() const { return qMax<qint64>(0, longest - 10); }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};
