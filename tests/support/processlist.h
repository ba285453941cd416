#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// The running process whose first argument is the program's path, as for a game started by
// the launcher (Wine too keeps the host path it was given); 0 when there is none.
inline qint64 processStartedAs(const QString &program)
{
    const QByteArray first = QFile::encodeName(program) + '\0';
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (entry.toLongLong() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith(first))
            return entry.toLongLong();
    }
    return 0;
}
