#pragma once

#include <QString>

// The Linux host's name of a test's path. A Windows test runs under Wine, whose drives are
// folders of the host: the Linux reference server needs the host's name of a test folder.
// On Linux it is the path itself.
QString hostPathOf(const QString &path);
