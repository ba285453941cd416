#pragma once

#include <QtGlobal>
#ifdef Q_OS_LINUX
#include <QFile>
#endif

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

#ifdef Q_OS_LINUX
// The peak resident memory (VmHWM) of a running process in KiB; -1 when it cannot be read.
inline qint64 peakResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
#endif
