/*
 * Merges the files an update brought into an existing uninstall list. Old entries are read and
 * trimmed, new ones appended, and the sorted union replaces the list through QSaveFile, so a
 * failed write leaves the old list as it was.
 */
#include "uninstalllist.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

// The installer's list of a launcher build: some hundred short lines.
constexpr qint64 largestList = 1 << 20;

} // namespace

QString UninstallList::path(const QString &launcherFolder)
{
    return QDir(launcherFolder).filePath(QStringLiteral("launcherFiles.txt"));
}

bool UninstallList::add(const QString &launcherFolder, const QStringList &files, QString *error)
{
    QFile existing(path(launcherFolder));
    if (!existing.exists())
        return true;
    if (!existing.open(QIODevice::ReadOnly) || existing.size() > largestList) {
        *error = existing.fileName() + QStringLiteral(" cannot be read as a file list");
        return false;
    }
    QStringList lines;
    for (const QByteArray &line : existing.readAll().split('\n')) {
        const QString entry = QString::fromUtf8(line).trimmed();
        if (!entry.isEmpty())
            lines.append(entry);
    }
    existing.close();
    // Separators are changed before the merge; otherwise "bin/a.dll" and an already listed
    // "bin\a.dll" would count as two entries.
    for (QString file : files)
        lines.append(file.replace(QLatin1Char('/'), QLatin1Char('\\')));
    // unique drops only neighbouring duplicates, so the sort must come first; a file listed by an
    // earlier update then stays a single entry.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());

    QSaveFile list(path(launcherFolder));
    const QByteArray text = lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    if (list.open(QIODevice::WriteOnly) && list.write(text) == text.size() && list.commit())
        return true;
    *error = list.fileName() + QStringLiteral(": ") + list.errorString();
    return false;
}
