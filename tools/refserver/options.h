#pragma once

#include <string>
#include <utility>
#include <vector>

// What the command line asks for.
struct Options {
    std::string dataDir;
    int port = 0; // 0: any free port
    std::vector<std::pair<std::string, std::string>> accounts; // e-mail, password in clear
    // For a starter that cannot read our output (a Windows program under Wine): the port goes
    // to this file, the log to logFile, and nothing is written to the inherited outputs.
    std::string portFile;
    std::string logFile;
};

// Reads argv; on a mistake returns false and says what is wrong in `error`.
bool parseOptions(int argc, char **argv, Options &options, std::string &error);

extern const char *const usageText;
