#pragma once

#include <QString>

// The text without the characters a file name or checksum never holds: those of the
// Unicode categories control, format, surrogate, private use and unassigned.
QString printableText(const QString &text);
