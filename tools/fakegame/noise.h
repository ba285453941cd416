#pragma once

#include <cstdio>
#include <string>

// The diagnostics a game under Wine pours out: numbered lines, handed to write(data, size) in
// blocks of about 64 KiB, megabytes MiB in all, then one line that says how much it was.
template <typename Write>
void writeNoise(long megabytes, Write write)
{
    const long long total = megabytes * 1024LL * 1024LL;
    std::string block;
    long long written = 0;
    long long line = 0;
    while (written < total) {
        block.clear();
        while (block.size() < 65536 && written + (long long)block.size() < total) {
            char text[96];
            const int size = std::snprintf(text, sizeof text,
                                           "fixme:nfsw:noise line %09lld of the substitute game's diagnostics\n", ++line);
            block.append(text, size_t(size));
        }
        if ((long long)block.size() > total - written)
            block.resize(size_t(total - written));
        write(block.data(), block.size());
        written += (long long)block.size();
    }
    char last[96];
    const int size = std::snprintf(last, sizeof last, "\nnfsw.exe: wrote %ld MiB to standard error\n", megabytes);
    write(last, size_t(size));
}
