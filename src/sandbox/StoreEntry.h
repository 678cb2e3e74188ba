#pragma once

#include <cstdint>
#include <string>

// One file or folder of the sandbox's namespace, as its metadata replies show it.
struct StoreEntry {
    bool isFolder = false;
    std::string display;        // path with the letter case given at creation
    std::string id;             // "id:..." stays the same across overwrites
    std::string rev;            // files only; changes with every new content
    std::uint64_t size = 0;
    std::string contentHash;
    std::int64_t clientModified = 0; // seconds since 1970, UTC
    std::int64_t serverModified = 0;
};

enum class StoreError {
    None,
    NotFound,
    NotFile,
    NotFolder,
    ConflictFile,
    ConflictFolder,
    MalformedPath,
    InsufficientSpace,
};

struct StoreResult {
    StoreError error = StoreError::None;
    StoreEntry entry;
};
