// The reference server: everything the launcher talks to, on one port of 127.0.0.1.
#include "accountstore.h"
#include "crypto.h"
#include "options.h"
#include "routes.h"
#include "serverstate.h"

#include <httplib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace {

// Enough workers that delayed requests and idle keep-alive connections never starve the rest.
constexpr size_t workerCount = 64;

bool isFolder(const std::string &path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void configure(httplib::Server &server)
{
    server.new_task_queue = [] { return new httplib::ThreadPool(workerCount); };
    // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which would let a
    // second server share a taken port instead of failing.
    server.set_socket_options([](socket_t socket) {
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(100000);
    server.set_write_timeout(60);
    server.set_exception_handler([](const httplib::Request &request, httplib::Response &response,
                                    std::exception_ptr exception) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception &error) {
            what = error.what();
        } catch (...) {
        }
        response.status = 500;
        response.set_content("Internal error: " + what + "\n", "text/plain; charset=utf-8");
        logAnswer(request.method, request.path, 500, what);
    });
}

// SIGTERM and SIGINT end the server at once. In-flight replies are dropped like a killed
// server's; SQLite keeps the account file consistent through that.
void endOnSignals(const sigset_t &stopSignals)
{
    std::thread([stopSignals] {
        int number = 0;
        sigwait(&stopSignals, &number);
        std::fprintf(stderr, "refserver: stopped by signal %d\n", number);
        std::fflush(stderr);
        std::_Exit(0);
    }).detach();
}

// Written whole under another name first: the reader polls for the file and must never see
// half a line.
bool writePortFile(const std::string &path, int port)
{
    const std::string partial = path + ".partial";
    FILE *file = std::fopen(partial.c_str(), "w");
    if (file == nullptr)
        return false;
    const bool written = std::fprintf(file, "PORT %d\n", port) > 0;
    return std::fclose(file) == 0 && written && std::rename(partial.c_str(), path.c_str()) == 0;
}

// Leaves the outputs the starter gave us, which it may never close (Wine hands a detached
// process the test runner's own pipes).
bool redirectOutputs(const std::string &logFile)
{
    return std::freopen("/dev/null", "r", stdin) && std::freopen("/dev/null", "w", stdout)
           && std::freopen(logFile.c_str(), "a", stderr);
}

int run(const Options &options)
{
    AccountStore accounts(options.dataDir + "/accounts.sqlite");
    for (const auto &[email, password] : options.accounts)
        accounts.add(email, sha1Hex(password));

    ServerState state(options.dataDir, accounts);
    httplib::Server server;
    configure(server);
    addControlRoutes(server, state);
    addFileRoutes(server, state);
    addEngineRoutes(server, state);
    addFallbackRoutes(server, state);

    const char *const host = "127.0.0.1";
    const int port = options.port == 0 ? server.bind_to_any_port(host)
                                       : (server.bind_to_port(host, options.port) ? options.port : -1);
    if (port <= 0) {
        std::fprintf(stderr, "refserver: cannot listen on %s:%d\n", host, options.port);
        return 1;
    }
    if (!options.portFile.empty() && !writePortFile(options.portFile, port)) {
        std::fprintf(stderr, "refserver: cannot write the port to %s\n", options.portFile.c_str());
        return 1;
    }
    std::printf("PORT %d\n", port);
    std::fflush(stdout);
    std::fprintf(stderr, "refserver: serving %s on http://%s:%d\n", options.dataDir.c_str(), host, port);
    return server.listen_after_bind() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "refserver: %s\n%s\n", error.c_str(), usageText);
        return 2;
    }
    if (!options.logFile.empty() && !redirectOutputs(options.logFile))
        return 2;
    if (!isFolder(options.dataDir)) {
        std::fprintf(stderr, "refserver: the data folder %s does not exist\n", options.dataDir.c_str());
        return 2;
    }

    // Blocked before any thread starts, so only the waiting thread ever takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up mid-body must not kill the server.
    std::signal(SIGPIPE, SIG_IGN);
    endOnSignals(stopSignals);

    try {
        return run(options);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "refserver: %s\n", failure.what());
        return 1;
    }
}
