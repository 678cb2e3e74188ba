#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>

// One injected fault. Text form (the X-Orv-Fault header and the admin route):
// items separated by ";" or ",":
//   status=NNN       answer with this status instead of serving the request
//   retry-after=S    with status=429: the Retry-After seconds (default 1)
//   delay=MS         wait this long before serving (or failing) the request
//   truncate=N       send the headers and only the first N body bytes, then close
//   reset            close the connection with a TCP reset, no reply at all
struct Fault {
    int status = 0;
    int retryAfter = 1;
    int delayMs = 0;
    long long truncate = -1;
    bool reset = false;

    static std::optional<Fault> parse(const std::string& text, std::string& error);
};

// Faults by request header, or queued through the admin route for clients that
// cannot add headers (the automation server, a browser); a queued fault hits the
// next `count` requests whose path begins with its prefix.
class FaultInjector {
public:
    void queue(const Fault& fault, const std::string& pathPrefix, int count);
    void clear();
    // The next queued fault whose prefix the path begins with.
    std::optional<Fault> take(const std::string& path);

private:
    struct Rule {
        Fault fault;
        std::string pathPrefix;
        int remaining;
    };

    std::mutex m_mutex;
    std::deque<Rule> m_rules;
};
