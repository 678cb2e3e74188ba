#include "platform/LoopbackListener.h"

#include "platform/Exception.h"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <thread>

const QByteArray LoopbackListener::kDefaultPage = "<HTML><BODY><B>200 OK</B></BODY></HTML>";

namespace {

QString decodeComponent(QByteArray text)
{
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// Splits the raw request target so that the parameters keep their order and
// repeated names; the server's own map sorts them.
LoopbackListener::Request requestFrom(const httplib::Request& req)
{
    LoopbackListener::Request request;
    request.path = QString::fromStdString(req.path);
    const QByteArray target = QByteArray::fromStdString(req.target);
    const qsizetype question = target.indexOf('?');
    if (question < 0)
        return request;
    QByteArray query = target.mid(question + 1);
    const qsizetype hash = query.indexOf('#');
    if (hash >= 0)
        query.truncate(hash);
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            request.params.append({decodeComponent(pair), QString()});
        else
            request.params.append({decodeComponent(pair.left(equals)), decodeComponent(pair.mid(equals + 1))});
    }
    return request;
}

} // namespace

bool LoopbackListener::Request::has(const QString& name) const
{
    for (const auto& param : params) {
        if (param.first == name)
            return true;
    }
    return false;
}

QString LoopbackListener::Request::value(const QString& name) const
{
    for (const auto& param : params) {
        if (param.first == name)
            return param.second;
    }
    return QString();
}

struct LoopbackListener::Running {
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> finished{false};
    uint16_t port = 0;
    Handler handler;

    // Requests that arrive once stop() has begun are refused without reaching
    // the handler, so stop() only has to wait for the ones already inside it.
    std::mutex gate;
    bool open = true;

    void serve(const httplib::Request& req, httplib::Response& res)
    {
        {
            std::lock_guard lock(gate);
            if (!open) {
                res.status = 503;
                return;
            }
        }
        Response response;
        try {
            handler(requestFrom(req), response);
        } catch (...) {
            response = Response{500, "text/plain", "Internal error"};
        }
        if (response.status == 200 && response.body.isEmpty())
            response.body = kDefaultPage;
        res.status = response.status;
        res.set_content(response.body.toStdString(), response.contentType.toStdString());
    }
};

LoopbackListener::LoopbackListener() = default;

LoopbackListener::~LoopbackListener()
{
    stop();
}

void LoopbackListener::start(uint16_t port, Handler handler)
{
    stop();
    auto running = std::make_unique<Running>();
    running->handler = std::move(handler);
    Running* r = running.get();
    // One request per connection: every reply carries "Connection: close".
    r->server.set_keep_alive_max_count(1);
    // A connection that never sends its request holds stop() until these expire
    // (browsers open spare connections they may never use).
    r->server.set_read_timeout(2, 0);
    r->server.set_keep_alive_timeout(1);
    // The library's default also sets SO_REUSEPORT, which would let a second
    // listener share the port and take some of the redirects.
    r->server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    r->server.Get(".*", [r](const httplib::Request& req, httplib::Response& res) { r->serve(req, res); });

    if (port == 0) {
        const int bound = r->server.bind_to_any_port("127.0.0.1");
        if (bound <= 0)
            throw Exception(QStringLiteral("Could not bind socket. Address and port are already in use."));
        r->port = uint16_t(bound);
    } else {
        if (!r->server.bind_to_port("127.0.0.1", port))
            throw Exception(QStringLiteral("Could not bind socket. Address and port are already in use."));
        r->port = port;
    }
    r->thread = std::thread([r] {
        r->server.listen_after_bind();
        r->finished = true;
    });
    // The server ignores stop() until its loop has begun; wait for that so a
    // stop() right after start() cannot leave the thread listening forever.
    while (!r->server.is_running() && !r->finished)
        std::this_thread::yield();
    m_running = std::move(running);
}

void LoopbackListener::stop()
{
    if (!m_running)
        return;
    {
        std::lock_guard lock(m_running->gate);
        m_running->open = false;
    }
    m_running->server.stop();
    // Leaving the listen loop joins the worker threads, so once this returns
    // no handler is running.
    if (m_running->thread.joinable())
        m_running->thread.join();
    m_running.reset();
}

bool LoopbackListener::isActive() const
{
    return m_running != nullptr;
}

uint16_t LoopbackListener::port() const
{
    return m_running ? m_running->port : 0;
}
