#pragma once

#include <QString>

// Sends every diagnostic line of this run to the file at path as well as to the standard error
// output: the file is emptied first, so it holds the latest run only, and stops growing at a
// size no run of the updater comes near.
void startUpdaterLog(const QString &path);
