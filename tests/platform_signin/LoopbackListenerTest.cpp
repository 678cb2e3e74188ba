#include "platform/Exception.h"
#include "platform/LoopbackListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The port is taken in host order and converted with htons; a refused connect closes the socket
// and returns -1.
int connectTo(const char* address, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends the bytes and reads until the server closes the connection: a reply
// that did not close would leave this waiting.
std::string sendRaw(uint16_t port, const std::string& bytes)
{
    // "<refused>" is the marker the tests compare against when nothing accepts the connection.
    const int fd = connectTo("127.0.0.1", port);
    if (fd < 0)
        return "<refused>";
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    // recv returns 0 on an orderly close and -1 on error, and either ends the loop.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, size_t(n));
    ::close(fd);
    return reply;
}

std::string get(uint16_t port, const std::string& target)
{
    // Asks for keep-alive, so the reply is complete only if the listener closes the connection
    // anyway.
    return sendRaw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n");
}

std::string body(const std::string& reply)
{
    // Returns everything after the first blank line, or an empty string if no header end is found.
    const auto at = reply.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : reply.substr(at + 4);
}

using Params = QList<std::pair<QString, QString>>;

TEST(LoopbackListener, HandsTheDecodedQueryInOrderAndClosesEveryConnection)
{
    struct Case {
        std::string target;
        QString path;
        Params params;
    };
    // A literal + decodes to a space while %2B stays a plus, giving "a+b c"; duplicate names keep
    // their order, an empty value stays empty, and percent-encoded UTF-8 decodes to été and €.
    const Case cases[] = {
        {"/?code=a%2Bb%20c&state=x+y", "/", {{"code", "a+b c"}, {"state", "x y"}}},
        {"/?error=access_denied", "/", {{"error", "access_denied"}}},
        {"/cb?error=access_denied&error_description=The%20user", "/cb", {{"error", "access_denied"}, {"error_description", "The user"}}},
        {"/?code=", "/", {{"code", ""}}},
        {"/?z=1&a=2&z=3", "/", {{"z", "1"}, {"a", "2"}, {"z", "3"}}},
        {"/favicon.ico", "/favicon.ico", {}},
        {"/?%C3%A9t%C3%A9=%E2%82%AC", "/", {{QString::fromUtf8("été"), QString::fromUtf8("€")}}},
    };
    std::mutex mutex;
    LoopbackListener::Request seen;
    LoopbackListener listener;
    // Port 0 lets the system pick a free port, which port() then reports.
    listener.start(0, [&](const LoopbackListener::Request& request, LoopbackListener::Response&) {
        // The handler runs on the listener's side, so seen is guarded by the mutex.
        std::lock_guard lock(mutex);
        seen = request;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string reply = get(listener.port(), c.target);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
        EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << reply;
        // A handler that leaves the response untouched produces kDefaultPage.
        EXPECT_EQ(body(reply), LoopbackListener::kDefaultPage.toStdString());
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen.path, c.path);
        EXPECT_EQ(seen.params, c.params);
    }
}

TEST(LoopbackListener, SendsTheHandlersReplyAndTurnsItsExceptionsInto500)
{
    LoopbackListener listener;
    listener.start(0, [](const LoopbackListener::Request& request, LoopbackListener::Response& response) {
        if (request.has("fail"))
            throw Exception("handler failed");
        // request.value returns the decoded code, which is appended to the body as UTF-8.
        response.body = "<BODY><HTML>" + request.value("code").toUtf8() + "</HTML></BODY>";
    });
    const std::string page = get(listener.port(), "/?code=xyz");
    EXPECT_EQ(body(page), "<BODY><HTML>xyz</HTML></BODY>");
    EXPECT_NE(page.find("Content-Type: text/html"), std::string::npos);
    const std::string failed = get(listener.port(), "/?fail=1");
    // The thrown exception becomes a 500 reply, which still closes the connection.
    EXPECT_EQ(failed.rfind("HTTP/1.1 500", 0), 0u) << failed;
    EXPECT_NE(failed.find("Connection: close\r\n"), std::string::npos);
}

TEST(LoopbackListener, GarbageNeverReachesTheHandlerAndServingGoesOn)
{
    std::atomic<int> calls{0};
    LoopbackListener listener;
    listener.start(0, [&](const LoopbackListener::Request&, LoopbackListener::Response&) { ++calls; });
    // Binary bytes including a NUL (hence the explicit length of 20), a request line without a
    // target, an unknown HTTP version followed by an extra word, and a 20000-byte line.
    const std::string garbage[] = {
        std::string("\x00\xff\x16\x03\x01 not http\r\n\r\n", 20),
        "GET\r\n\r\n",
        "GET /?code=x HTTP/9.9 extra\r\n\r\n",
        std::string(20000, 'A') + "\r\n\r\n",
    };
    for (const std::string& bytes : garbage) {
        const std::string reply = sendRaw(listener.port(), bytes);
        // Either a client error that closes the connection, or the connection dropped.
        if (!reply.empty()) {
            EXPECT_EQ(reply.rfind("HTTP/1.1 4", 0), 0u) << reply;
            EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos);
        }
    }
    // None of the malformed inputs reached the handler.
    EXPECT_EQ(calls, 0);
    // The listener still serves afterwards, and this valid request is the first handler call.
    EXPECT_EQ(body(get(listener.port(), "/?code=ok")), LoopbackListener::kDefaultPage.toStdString());
    EXPECT_EQ(calls, 1);
}

TEST(LoopbackListener, BindsTheLoopbackAddressOnlyAndOnePortOnce)
{
    LoopbackListener listener;
    listener.start(0, [](const LoopbackListener::Request&, LoopbackListener::Response&) {});
    const uint16_t port = listener.port();
    // 127.0.0.2 is loopback too: a listener on every address would answer there.
    EXPECT_EQ(connectTo("127.0.0.2", port), -1);

    LoopbackListener second;
    // The first listener holds the port, so a second start throws and leaves the second listener
    // inactive.
    EXPECT_THROW(second.start(port, {}), Exception);
    EXPECT_FALSE(second.isActive());

    // Re-arming on the same port works, and after stop the port is free again.
    listener.start(port, [](const LoopbackListener::Request&, LoopbackListener::Response& response) { response.body = "again"; });
    EXPECT_EQ(body(get(port, "/")), "again");
    listener.stop();
    EXPECT_FALSE(listener.isActive());
    EXPECT_EQ(get(port, "/"), "<refused>");
    // Once stop has released the port, a start with an empty handler can bind it.
    second.start(port, {});
    EXPECT_EQ(second.port(), port);
}

TEST(LoopbackListener, StopWaitsForTheRunningHandlerAndNoneRunsAfterIt)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::atomic<int> calls{0};
    std::atomic<bool> finished{false};

    // Held in a unique_ptr so that the destruction, and with it the stop, can happen on another
    // thread.
    auto listener = std::make_unique<LoopbackListener>();
    // The handler signals that it has entered and then waits until the test releases it.
    listener->start(0, [&](const LoopbackListener::Request&, LoopbackListener::Response&) {
        ++calls;
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        finished = true;
    });
    const uint16_t port = listener->port();
    // The client blocks in get until the server closes the connection.
    std::thread client([&] { get(port, "/?code=slow"); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        listener.reset(); // the destructor stops
        stopped = true;
    });
    // Whenever the stopper got this far, it cannot have returned yet.
    EXPECT_FALSE(stopped);
    // The handler is still waiting, so it cannot have finished.
    EXPECT_FALSE(finished);
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Once the stopper is joined the destructor has returned, and by then the handler has
    // finished.
    stopper.join();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(finished);
    client.join();
    // After destruction the port refuses connections, and the handler ran only once.
    EXPECT_EQ(get(port, "/?code=late"), "<refused>");
    EXPECT_EQ(calls, 1);
}

TEST(LoopbackListener, StopRightAfterStartReturns)
{
    LoopbackListener listener;
    for (int i = 0; i < 20; ++i) {
        // Starts with an empty handler and stops at once, twenty times in a row; each stop must
        // return.
        listener.start(0, {});
        listener.stop();
    }
    EXPECT_FALSE(listener.isActive());
}

} // namespace
