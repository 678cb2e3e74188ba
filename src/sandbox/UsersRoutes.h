#pragma once

#include "SandboxContext.h"

#include <httplib.h>

// users/get_current_account, users/get_space_usage and auth/token/revoke: the
// routes that take no argument (an empty body, or null as JSON).
class UsersRoutes {
public:
    static constexpr const char* AccountId = "dbid:AADsandbox-user-0000000000000000000";

    explicit UsersRoutes(SandboxContext& context) : m_context(context) {}
    void install(httplib::Server& server);

private:
    SandboxContext& m_context;
};
