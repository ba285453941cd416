#pragma once

#include <QSignalSpy>
#include <QStringList>

class LocalData;

// Everything one base game installation shows and signals.
struct Installation {
    explicit Installation(LocalData &data);
    // Waits until the outcome has been reported `count` times in all.
    bool waitForOutcome(int count = 1);
    QStringList statusTexts() const;

    QSignalSpy failed;
    QSignalSpy finished;
    QSignalSpy status;
};
