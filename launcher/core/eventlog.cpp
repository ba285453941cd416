#include "eventlog.h"

#include "launcherfolders.h"
#include "loggedtext.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Kept for the whole run, so a replacement found before the reset at start-up is still on record after it.
QString &replacedLinkLine()
{
    static QString line;
    return line;
}

void warnOnce(bool &told, const char *text)
{
    if (!told)
        qWarning().noquote() << text;
    told = true;
}

QString leftOutLine(qint64 lines, qint64 bytes)
{
    return QStringLiteral("Log !! %1 lines (%2 bytes) left out here to keep LOG.txt within %3 MiB")
        .arg(lines)
        .arg(bytes)
        .arg(logSizeCap / (1024 * 1024));
}

// The lines between the head and the last logTailBytes give way to one line counting them (and
// those an earlier cut left out). Written in place: the file only shrinks, so a full disk cannot stop it.
void leaveOutTheMiddle(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    const QByteArray data = file.readAll();
    const int headEnd = data.lastIndexOf('\n', int(logHeadBytes) - 1) + 1;
    int restStart = headEnd;
    qint64 lines = 0;
    qint64 bytes = 0;
    const int earlierEnd = data.indexOf('\n', headEnd);
    static const QRegularExpression earlierCut(QStringLiteral("^Log !! (\\d+) lines \\((\\d+) bytes\\) left out here"));
    const QRegularExpressionMatch earlier =
        earlierCut.match(QString::fromLatin1(data.mid(headEnd, earlierEnd < 0 ? -1 : earlierEnd - headEnd)));
    if (earlierEnd >= 0 && earlier.hasMatch()) {
        lines = earlier.captured(1).toLongLong();
        bytes = earlier.captured(2).toLongLong();
        restStart = earlierEnd + 1;
    }
    const int tailStart = data.indexOf('\n', std::max(restStart, data.size() - int(logTailBytes))) + 1;
    if (tailStart <= restStart)
        return;
    lines += data.mid(restStart, tailStart - restStart).count('\n');
    bytes += tailStart - restStart;
    const QByteArray lineEnd = data.endsWith("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    if (!file.seek(headEnd))
        return;
    file.write(leftOutLine(lines, bytes).toLatin1() + lineEnd + data.mid(tailStart));
    file.resize(file.pos());
}

void appendLine(const QString &line)
{
    const QString path = logFilePath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    // The most bytes the line can take, so the file never passes the cap.
    const qint64 lineBytes = qint64(line.size()) * 3 + 2;
    if (file.size() + lineBytes > logSizeCap) {
        file.close();
        leaveOutTheMiddle(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
    }
    QTextStream stream(&file);
    stream << line << '\n';
}

// LOG.txt must be a regular file of its own before it is opened: through a symbolic link
// (dangling or not) every line would land in its target, and opening a FIFO blocks until
// someone reads it. Such an entry is removed so the log becomes a new file; a folder is left
// as it is. False when no regular file of its own can be written.
bool logIsOwnFile()
{
    const QString logPath = logFilePath();
    const QFileInfo info(logPath);
    const bool link = info.isSymbolicLink() || info.isJunction();
    if (!link && (!info.exists() || info.isFile()))
        return true;
    if (!link && info.isDir()) {
        static bool told = false;
        warnOnce(told, "LOG.txt is a folder; nothing is written to it.");
        return false;
    }
    const QString target = link ? info.symLinkTarget() : QString();
    if (!QFile::remove(logPath)) {
        static bool told = false;
        warnOnce(told, link ? "LOG.txt is a symbolic link that cannot be removed; nothing is written to it."
                            : "LOG.txt is not a regular file and cannot be removed; nothing is written to it.");
        return false;
    }
    replacedLinkLine() = loggedText(link ? QStringLiteral("Init !! LOG.txt was a symbolic link to '") + target
                                               + QStringLiteral("'; it was replaced by a new file.")
                                         : QStringLiteral("Init !! LOG.txt was not a regular file (a FIFO, a socket "
                                                          "or a device); it was replaced by a new file."));
    qDebug() << replacedLinkLine();
    appendLine(replacedLinkLine());
    return true;
}

// The previous run's log, as LOG.old.txt; false when it could not be kept there and LOG.txt
// still holds it.
bool keepAsPrevious(const QString &logPath)
{
    const QString oldPath = QFileInfo(logPath).absolutePath() + QStringLiteral("/LOG.old.txt");
    QFile::remove(oldPath);
    if (QFile::rename(logPath, oldPath))
        return true;
    // On Windows a file that another program is reading cannot be renamed: it is copied, then emptied.
    QFile::remove(oldPath);
    if (!QFile::copy(logPath, oldPath)) {
        QFile::remove(oldPath);
        return false;
    }
    QFile file(logPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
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
    const QString logPath = logFilePath();
    const bool kept = !QFileInfo::exists(logPath) || keepAsPrevious(logPath);
    if (!replacedLinkLine().isEmpty())
        appendLine(replacedLinkLine());
    if (!kept)
        appendLine(QStringLiteral("Init !! The previous log could not be kept as LOG.old.txt (is the disk full?); "
                                  "this run's lines follow it."));
    return true;
}
