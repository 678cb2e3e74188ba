/*
 * Keeps two token-to-file-id maps under one mutex, one for temporary links and one for shared
 * links. Each token is made of 24 random characters drawn from OpenSSL's generator.
 */
#include "LinkRegistry.h"

#include <openssl/rand.h>

std::string LinkRegistry::newToken()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[24];
    RAND_bytes(bytes, sizeof bytes);
    std::string token;
    // Each of the 24 random bytes picks one of 36 letters and digits, so every token is 24
    // characters long.
    for (unsigned char b : bytes)
        token += alphabet[b % 36];
    return token;
}

std::string LinkRegistry::addTemporary(const std::string& fileId)
{
    // The token is made before the lock is taken, so the mutex guards only the map.
    std::string token = newToken();
    std::lock_guard lock(m_mutex);
    m_temporary[token] = fileId;
    return token;
}

std::optional<std::string> LinkRegistry::temporaryTarget(const std::string& token) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_temporary.find(token);
    return it == m_temporary.end() ? std::nullopt : std::optional(it->second);
}

LinkRegistry::SharedLink LinkRegistry::addShared(const std::string& fileId)
{
    SharedLink link{newToken(), fileId};
    std::lock_guard lock(m_mutex);
    m_shared[link.token] = link;
    return link;
}

std::optional<LinkRegistry::SharedLink> LinkRegistry::sharedFor(const std::string& fileId) const
{
    std::lock_guard lock(m_mutex);
    // This is a linear scan in token order. When a file has several shared links, the one with the
    // smallest token is returned.
    for (const auto& [token, link] : m_shared)
        if (link.fileId == fileId)
            return link;
    return std::nullopt;
}

std::optional<std::string> LinkRegistry::sharedTarget(const std::string& token) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_shared.find(token);
    return it == m_shared.end() ? std::nullopt : std::optional(it->second.fileId);
}

std::vector<LinkRegistry::SharedLink> LinkRegistry::allShared() const
{
    std::lock_guard lock(m_mutex);
    std::vector<SharedLink> links;
    for (const auto& [token, link] : m_shared)
        links.push_back(link);
    return links;
}
