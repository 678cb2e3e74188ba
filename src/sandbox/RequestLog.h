#pragma once

#include <httplib.h>

#include <deque>
#include <mutex>
#include <string>

// The last requests the sandbox received, for tests that check what a client
// sent (GET /admin/requests). Content bodies (uploads) are not kept, only
// their length.
class RequestLog {
public:
    void record(const httplib::Request& request);
    std::string json() const;
    void clear();

private:
    struct Item {
        std::string method;
        std::string target;
        httplib::Headers headers;
        std::string body;
    };

    mutable std::mutex m_mutex;
    std::deque<Item> m_items;
};
