#pragma once

#include <vector>

// The libcurl easy handles of one component. A handle kept between calls keeps
// its open connections and TLS sessions, so the next request to the same host
// skips the handshake. A request made while another runs (from an event pumped
// during a transfer) gets a handle of its own.
class CurlPool {
public:
    CurlPool() = default;
    ~CurlPool();
    CurlPool(const CurlPool&) = delete;
    CurlPool& operator=(const CurlPool&) = delete;

    // A handle reset to default options, or nullptr when libcurl cannot make one.
    void* acquire();
    void release(void* handle);

private:
    std::vector<void*> FIdle;
};
