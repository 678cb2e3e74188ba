#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

// One request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray version;
    QByteArray path; // with the query
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    int headerCount(const QByteArray& name) const;
};

// The reply to give next; it stays until replaced.
struct PlannedReply {
    enum Mode {
        Whole,          // body with Content-Length
        NoLength,       // body without Content-Length, end of body = end of connection
        ResetMidBody,   // Content-Length of the whole body, half of it, then the connection drops
        StallMidBody    // half of the body, then nothing until the client gives up
    };
    int status = 200;
    QByteArray body;
    Mode mode = Whole;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// A local HTTPS (or plain HTTP) server on 127.0.0.1 and a free port that
// records every request and answers with the planned reply.
class TestHttpsServer {
public:
    enum class Tls { Trusted, Stranger, None };
    explicit TestHttpsServer(Tls tls = Tls::Trusted);
    ~TestHttpsServer();

    int port() const { return m_port; }
    QString serverName() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString url(const QString& path) const;

    void plan(const PlannedReply& reply);
    QList<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;
    void clear();
    // Lets a stalled reply end (called by the test after the client gave up).
    void releaseStall();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    Tls m_tls;
    mutable std::mutex m_mutex;
    std::condition_variable m_stallReleased;
    bool m_released = false;
    PlannedReply m_plan;
    QList<RecordedRequest> m_requests;
};
