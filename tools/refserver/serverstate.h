/*
 * Gathers what the route handlers share. They capture it by reference, so it must outlive the
 * server, and the account store must outlive it in turn.
 */
#pragma once

#include "accountstore.h"
#include "requestlog.h"
#include "rules.h"
#include "serverinfo.h"

#include <string>

// Everything the routes share while the server runs.
struct ServerState {
    ServerState(const std::string &dataDir, AccountStore &accounts)
        : dataDir(dataDir), accounts(accounts), serverInfo(dataDir + "/serverinfo.json")
    {
    }

    const std::string dataDir;
    AccountStore &accounts;
    RuleBook rules;
    RequestLog requests;
    ServerInfo serverInfo;
};
