#include "SandboxServer.h"

#include "AdminRoutes.h"
#include "ApiReply.h"
#include "ContentRoutes.h"
#include "FilesRoutes.h"
#include "OAuthRoutes.h"
#include "SharingRoutes.h"
#include "UsersRoutes.h"

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <strings.h>
#include <thread>

using httplib::Request;
using httplib::Response;

namespace {

// The fault taken for the request this thread is serving, for the step after
// the route (httplib runs routing and both hooks of one request on one thread).
thread_local std::optional<Fault> t_fault;
// Set when the request was answered before routing; its body was never read.
thread_local bool t_answeredEarly = false;

// Aborts the connection with a TCP reset and no reply: the socket is swapped
// for an unconnected one (dup2 closes the original, and SO_LINGER 0 makes that
// close a reset), so the server's own later writes and close stay harmless.
void resetConnection(const Request& req)
{
    if (!req.ssl)
        return;
    int fd = SSL_get_fd(req.ssl);
    if (fd < 0)
        return;
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    int spare = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (spare < 0)
        return;
    ::dup2(spare, fd);
    ::close(spare);
}

void replyStatus(Response& res, const Fault& fault)
{
    res.set_header("Connection", "close");
    switch (fault.status) {
    case 429:
        return ApiReply::tooManyRequests(res, fault.retryAfter);
    case 401:
        return ApiReply::authError(res, "expired_access_token");
    case 409:
        return ApiReply::routeError(res, "other", "{\".tag\": \"other\"}");
    default:
        res.status = fault.status;
        res.set_content("Injected fault: status " + std::to_string(fault.status), "text/plain; charset=utf-8");
    }
}

} // namespace

SandboxServer::SandboxServer(const SandboxOptions& options, const std::filesystem::path& dataDir,
                             const TlsIdentity& tls)
    : m_options(options),
      m_server(tls.certFile.c_str(), tls.keyFile.c_str()),
      m_store(dataDir, options.quota),
      m_accounts(options),
      m_context(std::make_unique<SandboxContext>(SandboxContext{options, m_store, m_accounts, m_links, {}}))
{
    // Delayed requests must not hold up the others.
    m_server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    m_server.set_read_timeout(60);
    m_server.set_write_timeout(60);
    m_server.set_pre_routing_handler([this](const Request& req, Response& res) { return beforeRoute(req, res); });
    m_server.set_post_routing_handler([this](const Request& req, Response& res) { afterRoute(req, res); });
    m_server.set_error_handler([](const Request& req, Response& res) {
        if (res.status == 404 && res.body.empty())
            res.set_content("Unknown API function: \"" + req.path + "\"", "text/plain; charset=utf-8");
    });
}

SandboxServer::~SandboxServer() = default;

int SandboxServer::bind()
{
    if (!m_server.is_valid())
        return -1;
    for (const auto& [folder, count] : m_options.populate) {
        if (m_store.populate(folder, count) != StoreError::None)
            throw std::runtime_error("cannot populate " + folder);
    }
    int port = m_options.port == 0 ? m_server.bind_to_any_port("127.0.0.1")
                                   : (m_server.bind_to_port("127.0.0.1", m_options.port) ? m_options.port : -1);
    if (port <= 0)
        return -1;
    m_context->baseUrl = "https://127.0.0.1:" + std::to_string(port);
    m_files = std::make_unique<FilesRoutes>(*m_context);
    m_content = std::make_unique<ContentRoutes>(*m_context);
    m_sharing = std::make_unique<SharingRoutes>(*m_context);
    m_users = std::make_unique<UsersRoutes>(*m_context);
    m_oauth = std::make_unique<OAuthRoutes>(*m_context);
    m_admin = std::make_unique<AdminRoutes>(*m_context, m_faults, m_log);
    m_files->install(m_server);
    m_content->install(m_server);
    m_sharing->install(m_server);
    m_users->install(m_server);
    m_oauth->install(m_server);
    m_admin->install(m_server);
    return port;
}

void SandboxServer::run()
{
    m_server.listen_after_bind();
}

void SandboxServer::stop()
{
    m_server.stop();
}

httplib::Server::HandlerResponse SandboxServer::beforeRoute(const Request& req, Response& res)
{
    t_fault.reset();
    t_answeredEarly = false;
    if (req.path.rfind("/admin/", 0) == 0)
        return httplib::Server::HandlerResponse::Unhandled;
    auto answered = [&] {
        t_answeredEarly = true;
        m_log.record(req);
        return httplib::Server::HandlerResponse::Handled;
    };
    if (req.has_header("X-Orv-Fault")) {
        std::string error;
        t_fault = Fault::parse(req.get_header_value("X-Orv-Fault"), error);
        if (!t_fault) {
            res.status = 400;
            res.set_content(error, "text/plain; charset=utf-8");
            return answered();
        }
    } else {
        t_fault = m_faults.take(req.path);
    }
    if (!t_fault)
        return httplib::Server::HandlerResponse::Unhandled;
    if (t_fault->delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(t_fault->delayMs));
    if (t_fault->reset) {
        resetConnection(req);
        return answered();
    }
    if (t_fault->status != 0) {
        replyStatus(res, *t_fault);
        return answered();
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

void SandboxServer::afterRoute(const Request& req, Response& res)
{
    // An HTTP/1.0 exchange ends with its reply unless the client asked to keep
    // it; saying so stops a client from reusing a connection that is closing.
    if (req.version == "HTTP/1.0" && strcasecmp(req.get_header_value("Connection").c_str(), "keep-alive") != 0)
        res.set_header("Connection", "close");
    // Logged after routing so that the body, read by then, is in the record.
    if (!t_answeredEarly)
        m_log.record(req);
    if (!t_fault || t_fault->truncate < 0)
        return;
    std::size_t keep = std::size_t(t_fault->truncate);
    t_fault.reset();
    res.set_header("Connection", "close");
    std::string type = res.get_header_value("Content-Type");
    res.headers.erase("Content-Type"); // set_content_provider adds it again
    if (res.content_provider_) {
        // Stream the first bytes of the real provider, then break off.
        auto inner = res.content_provider_;
        auto release = res.content_provider_resource_releaser_;
        res.set_content_provider(
            res.content_length_, type,
            [inner, keep](std::size_t offset, std::size_t size, httplib::DataSink& sink) {
                return offset < keep && inner(offset, std::min(size, keep - offset), sink);
            },
            [release](bool success) {
                if (release)
                    release(success);
            });
        return;
    }
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    res.set_content_provider(body->size(), type, [body, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset >= keep || offset >= body->size())
            return false;
        return sink.write(body->data() + offset, std::min(keep, body->size()) - offset);
    });
}
