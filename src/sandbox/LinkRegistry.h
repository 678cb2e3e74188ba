#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Temporary and shared links, each a random token that names a file by its id,
// so a link follows its file across overwrites and dies with it.
class LinkRegistry {
public:
    struct SharedLink {
        std::string token;
        std::string fileId;
    };

    std::string addTemporary(const std::string& fileId);
    std::optional<std::string> temporaryTarget(const std::string& token) const;

    SharedLink addShared(const std::string& fileId);
    std::optional<SharedLink> sharedFor(const std::string& fileId) const;
    std::optional<std::string> sharedTarget(const std::string& token) const;
    std::vector<SharedLink> allShared() const;

private:
    static std::string newToken();

    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_temporary; // token -> file id
    std::map<std::string, SharedLink> m_shared;      // token -> link
};
