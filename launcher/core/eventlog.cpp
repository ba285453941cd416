#include "eventlog.h"

#include "launcherfolders.h"
#include "loggedtext.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Kept for the whole run, so a link found before the reset at start-up is still on record after it.
QString &replacedLinkLine()
{
    static QString line;
    return line;
}

void appendLine(const QString &line)
{
    QFile file(logFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream << line << '\n';
}

// A symbolic link named LOG.txt (dangling or not) would make every line land in its target:
// it is removed so the log becomes a file of its own. False when it is a link that stays.
bool logIsOwnFile()
{
    const QString logPath = logFilePath();
    const QFileInfo info(logPath);
    if (!info.isSymbolicLink() && !info.isJunction())
        return true;
    const QString target = info.symLinkTarget();
    if (!QFile::remove(logPath)) {
        static bool told = false;
        if (!told)
            qWarning().noquote() << "LOG.txt is a symbolic link that cannot be removed; nothing is written to it.";
        told = true;
        return false;
    }
    replacedLinkLine() = loggedText(QStringLiteral("Init !! LOG.txt was a symbolic link to '") + target
                                    + QStringLiteral("'; it was replaced by a new file."));
    qDebug() << replacedLinkLine();
    appendLine(replacedLinkLine());
    return true;
}

} // namespace

void writeLog(QString text)
{
    text = loggedText(text);
    qDebug() << text;
    if (logIsOwnFile())
        appendLine(text);
}

bool resetLogFile()
{
    if (!logIsOwnFile())
        return false;
    // On Windows a file that another program is reading cannot be removed: it is emptied instead.
    QFile file(logFilePath());
    if (file.exists() && !file.remove() && !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.close();
    if (!replacedLinkLine().isEmpty())
        appendLine(replacedLinkLine());
    return true;
}
