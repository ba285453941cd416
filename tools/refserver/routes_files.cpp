#include "routes.h"

#include "datafolder.h"
#include "serverstate.h"

#include <utility>
#include <vector>

namespace {

using FolderRoute = std::pair<std::string, httplib::Server::Handler>; // path prefix, handler

// Serves DIR/<folder>/<rest of the path> for every path below `prefix`.
FolderRoute folderRoute(ServerState &state, const std::string &prefix, const std::string &folder)
{
    const std::string base = state.dataDir + "/" + folder;
    return {prefix, served(state, [base, prefix](const Incoming &request) {
                return fileReply(base, request.path.substr(prefix.size()));
            })};
}

// The library answers a Range header it cannot parse itself, before any route: a bare 416
// with no header at all, unrecorded.
bool isLibraryRangeRefusal(const httplib::Request &request, const httplib::Response &response)
{
    return response.status == 416 && response.headers.empty() && response.body.empty() && request.has_header("Range");
}

} // namespace

void addFileRoutes(httplib::Server &server, ServerState &state)
{
    const std::vector<FolderRoute> routes{folderRoute(state, "/tavrix/", "content"), folderRoute(state, "/files/", "files")};
    for (const auto &[prefix, handler] : routes)
        server.Get(prefix + ".*", handler);

    // Such a request for a file gets the file route's answer instead, which refuses a
    // malformed byte range with the file's size and serves the whole file for another unit.
    // Other paths, where no client asks for ranges, keep the library's refusal.
    const httplib::Server::HandlerWithResponse answerRefusal = [routes](const httplib::Request &request,
                                                                        httplib::Response &response) {
        if (!isLibraryRangeRefusal(request, response) || (request.method != "GET" && request.method != "HEAD"))
            return httplib::Server::HandlerResponse::Unhandled;
        for (const auto &[prefix, handler] : routes) {
            if (request.path.compare(0, prefix.size(), prefix) == 0) {
                handler(request, response);
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    };
    server.set_error_handler(answerRefusal);
}
