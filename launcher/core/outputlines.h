#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What another program (the game, Wine) wrote, as lines: ends of line of either system, no
// empty lines.
QStringList outputLines(const QByteArray &output);
QStringList outputLines(const QString &output);

// The last count of them, one text for a box.
QString lastOutputLines(const QStringList &lines, int count);

// One log line for each, after "<area> | ".
void writeOutputLines(const QString &area, const QStringList &lines);
