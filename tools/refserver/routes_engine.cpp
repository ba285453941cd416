/*
 * Imitates the engine service's account and information calls on top of the shared account store
 * and server information. Each route is wrapped by served(), so rules, delays and the request
 * record apply to it. The lambdas here only turn an Incoming into a Reply. Sign-in and
 * registration answer 200 even when they refuse: a client tells the outcome from the UserId, which
 * is 0 for a refusal, and the Description.
 */
#include "routes.h"

#include "crypto.h"
#include "serverstate.h"

namespace {

// The library matches routes as regular expressions, hence the escaped dot.
const std::string service = "/quillan-race-core/Engine\\.svc";
const char *const xmlType = "application/xml; charset=utf-8";

// The id must not be 0, which marks a refusal. Each call makes a fresh token, so two sign-ins of
// one account get different ones.
Reply signedIn(std::int64_t id)
{
    return textReply(200, xmlType,
                     "<LoginStatusVO><UserId>" + std::to_string(id) + "</UserId><LoginToken>" + randomHex(16)
                         + "</LoginToken><Description></Description></LoginStatusVO>");
}

// The description goes into the XML unescaped, so it must hold no markup; the callers pass fixed
// texts.
Reply refused(const std::string &description)
{
    return textReply(200, xmlType,
                     "<LoginStatusVO><UserId>0</UserId><LoginToken></LoginToken><Description>" + description
                         + "</Description></LoginStatusVO>");
}

} // namespace

void addEngineRoutes(httplib::Server &server, ServerState &state)
{
    server.Get(service + "/GetServerInformation", served(state, [&state](const Incoming &) {
                   return state.serverInfo.reply(state.accounts.count());
               }));

    server.Get(service + "/User/authenticateUser", served(state, [&state](const Incoming &request) {
                   const std::string email = Incoming::value(request.query, "email");
                   const std::string digest = Incoming::value(request.query, "password");
                   // An empty email becomes id 0 without asking the store, and ends in the same
                   // refusal as a failed authentication.
                   const std::int64_t id = email.empty() ? 0 : state.accounts.authenticate(email, digest);
                   return id != 0 ? signedIn(id) : refused("LOGIN ERROR");
               }));

    server.Get(service + "/User/createUser", served(state, [&state](const Incoming &request) {
                   const std::string email = Incoming::value(request.query, "email");
                   const std::string digest = Incoming::value(request.query, "password");
                   if (email.empty() || digest.empty())
                       return refused("Registration Error: Email and password are required!");
                   // The store answers 0 when it adds nothing, which is reported as an email
                   // already in use.
                   const std::int64_t id = state.accounts.add(email, digest);
                   return id != 0 ? signedIn(id) : refused("Registration Error: Email already exists!");
               }));

    server.Post(service + "/RecoveryPassword/forgotPassword", served(state, [&state](const Incoming &request) {
                    // Unlike the two routes above, this one reads the posted form, not the query.
                    // It only words an answer: no mail is sent and no account changes.
                    const std::string email = Incoming::value(request.form, "email");
                    std::string text;
                    if (email.empty())
                        text = "Please give the e-mail address of your account.";
                    else if (state.accounts.exists(email))
                        text = "A password recovery link has been sent to " + email + ".";
                    else
                        text = "No account is registered with " + email + ".";
                    return textReply(200, "text/plain; charset=utf-8", text);
                }));
}
