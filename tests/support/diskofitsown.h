#pragma once

#include <QByteArray>
#include <QString>

// A small file system mounted on a folder while it lives, so that writing past its size
// fails as on a full disk. Mounting needs the right to (root on Linux); without it, or on
// Windows, nothing is mounted and the test skips.
class DiskOfItsOwn
{
public:
    DiskOfItsOwn(const QString &folder, qint64 size);
    ~DiskOfItsOwn();
    DiskOfItsOwn(const DiskOfItsOwn &) = delete;
    DiskOfItsOwn &operator=(const DiskOfItsOwn &) = delete;

    // Takes every byte still free with a file named "filler", so the next new file cannot grow.
    void fill() const;

    bool mounted = false;

private:
    QByteArray path;
};
