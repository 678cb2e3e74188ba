/*
 * Keeps a bounded, mutex-guarded queue of the requests the sandbox received and renders it as
 * JSON. record appends and drops the oldest entry past 1000, json reads under the same lock, and
 * clear empties the queue.
 */
#include "RequestLog.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {
constexpr std::size_t MaxItems = 1000;
}

void RequestLog::record(const httplib::Request& request)
{
    // Admin calls are skipped so that reading or clearing the log does not show up in it.
    if (request.path.rfind("/admin/", 0) == 0)
        return;
    std::lock_guard lock(m_mutex);
    m_items.push_back(Item{request.method, request.target, request.headers, request.body});
    if (m_items.size() > MaxItems)
        m_items.pop_front();
}

std::string RequestLog::json() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    auto string = [&](const std::string& text) { w.String(text.data(), rapidjson::SizeType(text.size())); };
    std::lock_guard lock(m_mutex);
    w.StartArray();
    for (const auto& item : m_items) {
        w.StartObject();
        w.Key("method");
        string(item.method);
        w.Key("target");
        string(item.target);
        w.Key("headers");
        w.StartArray();
        // Headers go out as [name, value] pairs rather than as an object because one name may
        // occur more than once.
        for (const auto& [name, value] : item.headers) {
            w.StartArray();
            string(name);
            string(value);
            w.EndArray();
        }
        w.EndArray();
        w.Key("body");
        string(item.body);
        w.EndObject();
    }
    w.EndArray();
    return buffer.GetString();
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_items.clear();
}
