/*
 * Registers three user routes, each through the noArg helper, which wraps a handler in
 * authorization and RPC argument parsing and mounts it under /2/. The replies are a fixed account,
 * the store's live usage and quota, and a token revocation.
 */
#include "UsersRoutes.h"

#include "Accounts.h"
#include "ApiReply.h"
#include "FileStore.h"

using namespace ApiReply;
using httplib::Request;
using httplib::Response;

void UsersRoutes::install(httplib::Server& server)
{
    auto noArg = [this, &server](const std::string& route, std::function<void(const Request&, Response&)> handler) {
        // route and handler are captured by value because this lambda runs after install has
        // returned; server is used only while registering.
        server.Post("/2/" + route, [this, route, handler](const Request& req, Response& res) {
            rapidjson::Document arg;
            if (authorize(m_context.accounts, req, res) && rpcArg(req, res, route, arg, true))
                handler(req, res);
        });
    };
    noArg("users/get_current_account", [](const Request&, Response& res) {
        json(res, std::string("{\"account_id\": \"") + AccountId
                      + "\", \"name\": {\"given_name\": \"Sandbox\", \"surname\": \"User\", \"familiar_name\": "
                        "\"Sandbox\", \"display_name\": \"Sandbox User\", \"abbreviated_name\": \"SU\"}, "
                        "\"email\": \"sandbox.user@example.com\", \"email_verified\": true, \"disabled\": false, "
                        "\"country\": \"ES\", \"locale\": \"es\", \"referral_link\": "
                        "\"https://db.tt/sandbox\", \"is_paired\": false, \"account_type\": {\".tag\": "
                        "\"basic\"}, \"root_info\": {\".tag\": \"user\", \"root_namespace_id\": \"3235641\", "
                        "\"home_namespace_id\": \"3235641\"}}");
    });
    noArg("users/get_space_usage", [this](const Request&, Response& res) {
        json(res, "{\"used\": " + std::to_string(m_context.store.usedBytes())
                      + ", \"allocation\": {\".tag\": \"individual\", \"allocated\": "
                      + std::to_string(m_context.store.quota()) + "}}");
    });
    noArg("auth/token/revoke", [this](const Request& req, Response& res) {
        // The whole Authorization header value, scheme included, is handed to revoke, and the
        // reply body is JSON null.
        m_context.accounts.revoke(req.get_header_value("Authorization"));
        json(res, "null");
    });
}
