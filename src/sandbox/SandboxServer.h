#pragma once

#include "Accounts.h"
#include "FaultInjector.h"
#include "FileStore.h"
#include "LinkRegistry.h"
#include "RequestLog.h"
#include "SandboxContext.h"
#include "SandboxOptions.h"
#include "TlsIdentity.h"

#include <httplib.h>

#include <memory>

class AdminRoutes;
class ContentRoutes;
class FilesRoutes;
class OAuthRoutes;
class SharingRoutes;
class UsersRoutes;

// The HTTPS server on 127.0.0.1 with every route group installed, the fault
// hooks around them and the request log.
class SandboxServer {
public:
    SandboxServer(const SandboxOptions& options, const std::filesystem::path& dataDir, const TlsIdentity& tls);
    ~SandboxServer();

    // Binds the port (0: any free one); returns the port, or -1.
    int bind();
    // Serves until stop() is called from another thread or a signal handler.
    void run();
    void stop();

private:
    httplib::Server::HandlerResponse beforeRoute(const httplib::Request& req, httplib::Response& res);
    void afterRoute(const httplib::Request& req, httplib::Response& res);

    const SandboxOptions& m_options;
    httplib::SSLServer m_server;
    FileStore m_store;
    Accounts m_accounts;
    LinkRegistry m_links;
    FaultInjector m_faults;
    RequestLog m_log;
    std::unique_ptr<SandboxContext> m_context;
    // The route groups live as long as the server: their handlers call into them.
    std::unique_ptr<FilesRoutes> m_files;
    std::unique_ptr<ContentRoutes> m_content;
    std::unique_ptr<SharingRoutes> m_sharing;
    std::unique_ptr<UsersRoutes> m_users;
    std::unique_ptr<OAuthRoutes> m_oauth;
    std::unique_ptr<AdminRoutes> m_admin;
};
