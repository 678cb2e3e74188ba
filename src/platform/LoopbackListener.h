#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// The HTTP listener that receives a sign-in redirect. It binds 127.0.0.1 only,
// answers GET requests on any path, and closes every connection after one
// reply so that a browser holding the page open never delays stop().
class LoopbackListener {
public:
    struct Request {
        QString path;
        // The query's parameters, decoded, in the order they were sent.
        QList<std::pair<QString, QString>> params;

        bool has(const QString& name) const;
        QString value(const QString& name) const;
    };

    struct Response {
        int status = 200;
        QByteArray contentType = "text/html";
        // Left empty with status 200, the listener sends its own default page.
        QByteArray body;
    };

    // Runs on a listener thread, possibly on several at once. It must not wait
    // for the thread that calls stop(): stop() waits for it.
    using Handler = std::function<void(const Request&, Response&)>;

    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Stops a running listener, then listens on 127.0.0.1:port (0 picks a free
    // port) with the given handler. Raises Exception when the port cannot be opened.
    void start(uint16_t port, Handler handler);

    // Closes the port and returns once no handler is running; none starts afterwards.
    void stop();

    bool isActive() const;
    // The port listened on; 0 when inactive.
    uint16_t port() const;

    // The page sent when the handler leaves a 200 reply empty.
    static const QByteArray kDefaultPage;

private:
    struct Running;
    std::unique_ptr<Running> m_running;
};
