#pragma once

#include <QByteArray>

// While it lives, the process can open just one more file descriptor between the moment a
// debug message starting with `from` is written and the one starting with `until`: every
// pipe made in between fails at once, as when a system runs out of descriptors. Linux only.
class DescriptorShortage
{
public:
    DescriptorShortage(const QByteArray &from, const QByteArray &until);
    ~DescriptorShortage();
    DescriptorShortage(const DescriptorShortage &) = delete;
    DescriptorShortage &operator=(const DescriptorShortage &) = delete;

    // Whether the shortage was in force at some moment.
    bool happened() const;
};
