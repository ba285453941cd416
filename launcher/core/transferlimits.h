#pragma once

#include <QtGlobal>

// The most the launcher takes from a server, all in one place. Each size limit is far above
// any real document, so only a broken or hostile server ever meets one. Bodies are counted
// after decompression; a body that passes its limit fails like an unreachable server.
struct SizeLimit {
    const char *name; // names the limit in the log line of a body that passes it
    qint64 bytes; // negative: no limit
    // > 0: the whole body must have arrived this many milliseconds after the request, or the
    // request is given up; a server that drips just fast enough for the stall rule cannot
    // hold a wait for hours. 0: only the stall rule holds.
    int deadlineMs = 0;
};

namespace TransferLimits {

constexpr qint64 mebibyte = 1024 * 1024;

// The small documents, a few KiB at most, arrive within a second even on a dial-up line
// (56 kbit/s); a minute leaves room for a slow server and a bad line many times over.
constexpr int documentDeadlineMs = 60 * 1000;
// A real manifest, some hundred KiB for thousands of files, takes seconds on a line of
// 1 Mbit/s, and one of 20 MiB for a very big game under three minutes: five minutes end
// only a server that drips it.
constexpr int manifestDeadlineMs = 5 * 60 * 1000;

// server_ip.xml: a dozen short elements, about 1 KiB.
constexpr SizeLimit masterService{"server_ip.xml", 1 * mebibyte, documentDeadlineMs};
// launcher.xml: the versions and change lists of the release channels, a few KiB.
constexpr SizeLimit updateDescription{"launcher.xml", 1 * mebibyte, documentDeadlineMs};
// launcherUpdate.txt: the signed statement of this platform's update, seven short lines.
constexpr SizeLimit updateStatement{"launcherUpdate.txt", 4096, documentDeadlineMs};
// imageNews.png: a banner picture of a few hundred KiB.
constexpr SizeLimit newsBanner{"imageNews.png", 16 * mebibyte};
// The file manifest: about 200 bytes per file, so some tens of MiB for a very big game.
constexpr SizeLimit manifest{"the file manifest", 128 * mebibyte, manifestDeadlineMs};
// Each reply of the game web service: a JSON object, a short XML document or a line of text.
constexpr SizeLimit serviceReply{"a game web service reply", 1 * mebibyte, documentDeadlineMs};
// The base game archive's central directory, read before the download: about 100 bytes a file.
constexpr SizeLimit archiveDirectory{"the base game archive's directory", 64 * mebibyte};
// Game files and the base game archive go to disk as they arrive: neither their size nor
// their time is limited, only the stall rule holds.
constexpr SizeLimit streamedToDisk{"a file", -1};

// A request is given up when less than stallBytes arrive in stallTimeoutMs, counted from the
// request and then from each stallBytes received: a server that never answers, stops
// mid-body or drips its body a byte at a time cannot hold a wait for ever.
constexpr int stallTimeoutMs = 30000;
constexpr qint64 stallBytes = 1024;

// Game files a repair fetches at once. Qt 5's access manager opens at most six connections
// to one host and queues the rest, so more would only start the stall clock of queued requests.
constexpr int fileDownloadConnections = 6;

} // namespace TransferLimits
