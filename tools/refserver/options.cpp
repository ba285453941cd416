#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char *const usageText = "usage: refserver --data DIR [--port N] [--account EMAIL:PASSWORD]... [--port-file FILE] [--log-file FILE]";

namespace {

bool parsePort(const char *text, int &port)
{
    if (*text == '\0')
        return false;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > 65535)
        return false;
    port = int(value);
    return true;
}

} // namespace

bool parseOptions(int argc, char **argv, Options &options, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name != "--data" && name != "--port" && name != "--account" && name != "--port-file"
            && name != "--log-file") {
            error = "unknown argument \"" + name + "\"";
            return false;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        const char *value = argv[++i];
        if (name == "--data") {
            options.dataDir = value;
        } else if (name == "--port-file") {
            options.portFile = value;
        } else if (name == "--log-file") {
            options.logFile = value;
        } else if (name == "--port") {
            if (!parsePort(value, options.port)) {
                error = "--port needs a number from 0 to 65535, not \"" + std::string(value) + "\"";
                return false;
            }
        } else {
            const char *colon = std::strchr(value, ':');
            if (colon == nullptr || colon == value) {
                error = "--account needs EMAIL:PASSWORD, not \"" + std::string(value) + "\"";
                return false;
            }
            options.accounts.emplace_back(std::string(value, colon), std::string(colon + 1));
        }
    }
    if (options.dataDir.empty()) {
        error = "--data DIR is required";
        return false;
    }
    return true;
}
