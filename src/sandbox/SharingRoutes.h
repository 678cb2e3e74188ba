/*
 * Declares the handlers for the two shared-link routes, which install registers on the server and
 * which reach the store, registry and accounts only through the referenced context.
 */
#pragma once

#include "SandboxContext.h"

#include <httplib.h>

// sharing/list_shared_links and sharing/create_shared_link_with_settings.
class SharingRoutes {
public:
    explicit SharingRoutes(SandboxContext& context) : m_context(context) {}
    void install(httplib::Server& server);

private:
    void listSharedLinks(const httplib::Request& req, httplib::Response& res);
    void createSharedLink(const httplib::Request& req, httplib::Response& res);

    SandboxContext& m_context;
};
