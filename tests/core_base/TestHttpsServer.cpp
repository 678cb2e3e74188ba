#include "TestHttpsServer.h"

#include "TestCertificates.h"

#include <httplib.h>

#include <chrono>
#include <thread>

// First header whose name matches case-insensitively, or an empty array if none does.
QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

// Counts every matching header, so repeated headers can be detected.
int RecordedRequest::headerCount(const QByteArray& name) const
{
    int n = 0;
    for (const auto& h : headers)
        n += h.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return n;
}

TestHttpsServer::TestHttpsServer(Tls tls) : m_tls(tls)
{
    const TestCertificates& c = TestCertificates::get();
    if (tls == Tls::Trusted)
        m_server = std::make_unique<httplib::SSLServer>(c.certFile.toLocal8Bit().constData(),
                                                         c.keyFile.toLocal8Bit().constData());
    else if (tls == Tls::Stranger)
        m_server = std::make_unique<httplib::SSLServer>(c.strangerCertFile.toLocal8Bit().constData(),
                                                         c.strangerKeyFile.toLocal8Bit().constData());
    else
        m_server = std::make_unique<httplib::Server>();

    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = QByteArray::fromStdString(req.method);
        r.version = QByteArray::fromStdString(req.version);
        r.path = QByteArray::fromStdString(req.target);
        // Connection details that httplib adds as pseudo-headers are dropped, so only headers the
        // client sent are recorded.
        for (const auto& [name, value] : req.headers)
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
                r.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
        r.body = QByteArray::fromStdString(req.body);
        PlannedReply plan;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.append(r);
            // The plan is copied under the lock so a concurrent plan() cannot change it mid-reply.
            plan = m_plan;
        }
        res.status = plan.status;
        for (const auto& h : plan.headers)
            res.set_header(h.first.toStdString(), h.second.toStdString());
        // Shared so the content providers, which run after the handler returns, keep the body
        // alive.
        const auto body = std::make_shared<std::string>(plan.body.toStdString());
        switch (plan.mode) {
        case PlannedReply::Whole:
            res.set_content(*body, "application/octet-stream");
            break;
        case PlannedReply::NoLength:
            // The end of the connection is the end of the body.
            res.set_header("Connection", "close");
            // Writes everything from the offset on, then signals done once nothing is left.
            res.set_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                if (offset < body->size())
                    sink.write(body->data() + offset, body->size() - offset);
                else
                    sink.done();
                return true;
            });
            break;
        case PlannedReply::ResetMidBody:
        case PlannedReply::StallMidBody:
            // The Content-Length covers the whole body but only the first half is written;
            // returning false on the next call drops the connection.
            res.set_content_provider(body->size(), "application/octet-stream",
                                     [this, body, stall = plan.mode == PlannedReply::StallMidBody](
                                         size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             sink.write(body->data(), body->size() / 2);
                                             return true;
                                         }
                                         // A stall waits up to 30 seconds for releaseStall before
                                         // dropping the connection.
                                         if (stall) {
                                             std::unique_lock<std::mutex> lock(m_mutex);
                                             m_stallReleased.wait_for(lock, std::chrono::seconds(30),
                                                                      [this] { return m_released; });
                                         }
                                         return false;
                                     });
            break;
        }
    };
    const std::string all = ".*";
    m_server->Get(all, handler);
    m_server->Post(all, handler);
    m_server->Put(all, handler);
    m_server->Patch(all, handler);
    m_server->Delete(all, handler);
    // Idle connections must not hold up the end of a test.
    m_server->set_keep_alive_timeout(1);
    // Binds to a free port on the loopback address and keeps the chosen port for url() and
    // serverName().
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() before the accept loop runs would be lost and the join would hang.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpsServer::~TestHttpsServer()
{
    // Released first, or a stalled provider could keep the worker busy for up to 30 seconds before
    // the join returns.
    releaseStall();
    m_server->stop();
    m_thread.join();
}

QString TestHttpsServer::url(const QString& path) const
{
    // The scheme follows the TLS mode; the path is appended as given, query included.
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls == Tls::None ? "http" : "https").arg(m_port).arg(path);
}

void TestHttpsServer::plan(const PlannedReply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plan = reply;
}

QList<RecordedRequest> TestHttpsServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

RecordedRequest TestHttpsServer::lastRequest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty record when nothing has arrived yet.
    return m_requests.isEmpty() ? RecordedRequest() : m_requests.last();
}

void TestHttpsServer::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the recorded requests go; the current plan stays.
    m_requests.clear();
}

void TestHttpsServer::releaseStall()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stays true, so any later stalled reply ends at once.
        m_released = true;
    }
    m_stallReleased.notify_all();
}
