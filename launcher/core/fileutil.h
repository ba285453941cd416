#pragma once

#include <QString>

// MD5 of the whole file as 32 lowercase hex digits; empty when it cannot be read.
QString fileMd5(const QString &path);
// The path up to and including its last "/"; unchanged when it has none.
QString directoryOf(const QString &path);
bool isExistingFile(const QString &path);
