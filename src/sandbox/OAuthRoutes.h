#pragma once

#include "SandboxContext.h"

#include <httplib.h>

#include <map>
#include <string>

// The web pages of the sign-in (oauth2/authorize with Allow and Deny, logout)
// and the token endpoint (authorization_code and refresh_token grants).
class OAuthRoutes {
public:
    explicit OAuthRoutes(SandboxContext& context) : m_context(context) {}
    void install(httplib::Server& server);

private:
    using Fields = std::multimap<std::string, std::string>;

    void authorizePage(const Fields& fields, httplib::Response& res);
    void decide(const Fields& fields, bool allow, httplib::Response& res);
    void token(const httplib::Request& req, httplib::Response& res);

    SandboxContext& m_context;
};
