#pragma once

#include <QString>

// What a first argument of -h/--help or -v/--version asks for instead of a start. Any other
// command line is left to the launch letters.
enum class InfoRequest { None, Usage, Version };

// Read before any application object exists, so it needs no display.
InfoRequest infoRequest(int argc, char *argv[]);
// "Tavrix 2.4.1 Beta"
QString versionText();
// The letters, the host argument and where this copy keeps its files in either mode.
QString usageText();
// Writes the text to the standard output; the exit status of the request.
int printInfo(InfoRequest request);
