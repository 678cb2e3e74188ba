#pragma once

#include "SandboxContext.h"

#include <httplib.h>

class FaultInjector;
class RequestLog;

// Test controls under /admin/ (no token needed; the sandbox binds 127.0.0.1):
//   POST   /admin/fault?fault=<text>[&count=N][&path=<prefix>]  queue a fault
//   DELETE /admin/fault                                         drop queued faults
//   POST   /admin/expire-token?token=<t>   the token is answered as expired from now on
//   GET    /admin/requests                 the requests received so far, as JSON
//   DELETE /admin/requests                 forget them
class AdminRoutes {
public:
    AdminRoutes(SandboxContext& context, FaultInjector& faults, RequestLog& log)
        : m_context(context), m_faults(faults), m_log(log)
    {
    }
    void install(httplib::Server& server);

private:
    SandboxContext& m_context;
    FaultInjector& m_faults;
    RequestLog& m_log;
};
