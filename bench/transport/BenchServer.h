#pragma once

#include <cstdint>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

// A local HTTPS server for transfer timing: it swallows uploaded bodies
// without keeping them and streams download bodies of a given size from one
// small buffer, so the server costs the same for every client.
class BenchServer {
public:
    explicit BenchServer(int64_t downloadSize);
    ~BenchServer();
    int port() const { return m_port; }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};
