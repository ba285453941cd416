/*
 * Picks the server information for each request from three sources in turn: the replacement, the
 * file, then generated figures. The file is opened anew for each reply, so edits show without a
 * restart.
 */
#include "serverinfo.h"

namespace {

const char *const jsonType = "application/json";

} // namespace

ServerInfo::ServerInfo(std::string filePath) : filePath(std::move(filePath)) {}

void ServerInfo::replace(std::string document)
{
    std::lock_guard<std::mutex> lock(mutex);
    replacement = std::move(document);
}

Reply ServerInfo::reply(std::int64_t registeredAccounts)
{
    {
        // The lock ends with this block, so opening the file never holds up replace().
        std::lock_guard<std::mutex> lock(mutex);
        if (replacement)
            return textReply(200, jsonType, *replacement);
    }
    if (std::optional<Body> file = Body::file(filePath))
        return Reply{200, jsonType, std::move(*file), {}};
    return textReply(200, jsonType,
                     "{\"onlineNumber\":12,\"maxOnlinePlayers\":100,\"numberOfRegistered\":"
                         + std::to_string(registeredAccounts) + "}");
}
