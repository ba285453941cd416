#pragma once

#include "reply.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// What GetServerInformation answers: a document set by a test, else the data folder's
// serverinfo.json as it stands, else made-up figures with the real number of accounts.
class ServerInfo
{
public:
    explicit ServerInfo(std::string filePath);
    void replace(std::string document);
    Reply reply(std::int64_t registeredAccounts);

private:
    const std::string filePath;
    std::mutex mutex;
    std::optional<std::string> replacement;
};
