/*
 * Turns the output of another program into lines, which can then be shortened for display or
 * logged.
 */
#include "outputlines.h"

#include "eventlog.h"

QStringList outputLines(const QByteArray &output)
{
    return outputLines(QString::fromLocal8Bit(output));
}

QStringList outputLines(const QString &output)
{
    QStringList lines;
    for (QString line : output.split(QLatin1Char('\n'))) {
        // The split leaves the carriage return of a Windows line end behind; a blank line is empty
        // only without it.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QString lastOutputLines(const QStringList &lines, int count)
{
    // For 3 lines and a count of 5 the start is held at 0.
    return lines.mid(qMax(0, lines.size() - count)).join(QLatin1Char('\n'));
}

void writeOutputLines(const QString &area, const QStringList &lines)
{
    for (const QString &line : lines)
        writeLog(area + QStringLiteral(" | ") + line);
}
