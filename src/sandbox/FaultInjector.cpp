/*
 * Parses fault text into a Fault. It keeps queued faults as rules with a path prefix and a
 * remaining count, all under one mutex, so the header path and the admin route can share it.
 */
#include "FaultInjector.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

std::optional<Fault> Fault::parse(const std::string& text, std::string& error)
{
    Fault fault;
    std::string normalized = text;
    // Commas become semicolons so both separators split the same way.
    for (char& c : normalized)
        c = c == ',' ? ';' : c;
    std::istringstream items(normalized);
    std::string item;
    bool any = false;
    try {
        while (std::getline(items, item, ';')) {
            // An item of only blanks trims to empty and is skipped; "reset=yes" still sets reset,
            // because its value is ignored.
            auto trimmed = item.substr(0, item.find_last_not_of(" \t") + 1);
            trimmed = trimmed.substr(std::min(trimmed.size(), trimmed.find_first_not_of(" \t")));
            if (trimmed.empty())
                continue;
            auto equals = trimmed.find('=');
            std::string name = trimmed.substr(0, equals);
            std::string value = equals == std::string::npos ? "" : trimmed.substr(equals + 1);
            // A non-numeric value makes stoi throw, as does an unknown name; both land in the
            // catch with the text quoted.
            if (name == "reset") fault.reset = true;
            else if (name == "status") fault.status = std::stoi(value);
            else if (name == "retry-after") fault.retryAfter = std::stoi(value);
            else if (name == "delay") fault.delayMs = std::stoi(value);
            else if (name == "truncate") fault.truncate = std::stoll(value);
            else throw std::invalid_argument("unknown fault item '" + name + "'");
            any = true;
        }
    } catch (const std::exception& e) {
        error = std::string("bad fault '") + text + "': " + e.what();
        return std::nullopt;
    }
    // Text with no items is refused; status 0 means none, and any other status must lie in
    // 100..599.
    if (!any || (fault.status != 0 && (fault.status < 100 || fault.status > 599))) {
        error = "bad fault '" + text + "'";
        return std::nullopt;
    }
    return fault;
}

void FaultInjector::queue(const Fault& fault, const std::string& pathPrefix, int count)
{
    std::lock_guard lock(m_mutex);
    m_rules.push_back(Rule{fault, pathPrefix, count});
}

void FaultInjector::clear()
{
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

// Rules are tried in queue order and the first whose prefix the path starts with wins; an empty
// prefix matches every path. With count 2 a rule fires twice and is then erased; a count of 0 or
// less still fires once.
std::optional<Fault> FaultInjector::take(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (path.compare(0, it->pathPrefix.size(), it->pathPrefix) != 0)
            continue;
        Fault fault = it->fault;
        if (--it->remaining <= 0)
            m_rules.erase(it);
        return fault;
    }
    return std::nullopt;
}
