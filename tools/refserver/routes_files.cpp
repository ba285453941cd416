#include "routes.h"

#include "datafolder.h"
#include "serverstate.h"

namespace {

// Serves DIR/<folder>/<rest of the path> for every path below `prefix`.
void addFolder(httplib::Server &server, ServerState &state, const std::string &prefix, const std::string &folder)
{
    const std::string base = state.dataDir + "/" + folder;
    server.Get(prefix + ".*", served(state, [base, prefix](const Incoming &request) {
                   return fileReply(base, request.path.substr(prefix.size()));
               }));
}

} // namespace

void addFileRoutes(httplib::Server &server, ServerState &state)
{
    addFolder(server, state, "/tavrix/", "content");
    addFolder(server, state, "/files/", "files");
}
