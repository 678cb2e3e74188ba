#pragma once

#include "StoreEntry.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The sandbox's namespace. Content lives on disk under <data>/files in a tree
// that mirrors the display paths, so an integrator can look at what a client
// stored; the metadata index (case-folded keys, ids, revs, hashes) is kept in
// memory and rebuilt from that tree at start. Safe to call from many threads.
class FileStore {
public:
    enum class WriteMode { Add, Overwrite, Update };

    struct Upload {
        std::filesystem::path tempFile; // from newTempFile(), consumed by commit()
        std::uint64_t size = 0;
        std::string contentHash;
        std::int64_t clientModified = 0; // 0: the time of the commit
        WriteMode mode = WriteMode::Add;
        std::string updateRev;
        bool autorename = false;
    };

    struct Page {
        std::vector<StoreEntry> entries;
        bool hasMore = false;
        std::string lastKey;
    };

    struct ReadHandle {
        StoreError error = StoreError::None;
        StoreEntry entry;
        int fd = -1; // owned by the caller
    };

    FileStore(std::filesystem::path dataDir, std::uint64_t quota);

    // path: an absolute path or "id:..."; the root is not an entry.
    StoreResult lookup(const std::string& path) const;
    StoreResult createFolder(const std::string& path, bool autorename);
    std::filesystem::path newTempFile();
    StoreResult commit(const std::string& path, const Upload& upload);
    StoreResult remove(const std::string& path);
    ReadHandle openForRead(const std::string& path) const;

    // Entries below folderKey (a folded path, "" for the root) after afterKey,
    // in key order.
    Page list(const std::string& folderKey, const std::string& afterKey, std::size_t limit,
              bool recursive) const;
    // Entries below folderKey whose name holds every word of the query.
    Page search(const std::string& folderKey, const std::string& query, std::size_t limit) const;

    // Fills folder with count small files named file-000001.txt and on, for
    // listing benchmarks that need many entries without as many uploads.
    StoreError populate(const std::string& folder, std::size_t count);

    std::uint64_t usedBytes() const;
    std::uint64_t quota() const { return m_quota; }

private:
    std::string keyOf(const std::string& path) const;
    std::filesystem::path diskPath(const std::string& display) const;
    StoreError makeParents(const std::string& parentPath, std::string& parentDisplay);
    std::string freeName(const std::string& parentDisplay, const std::string& name, bool isFolder) const;
    StoreEntry& insert(StoreEntry entry);
    void scanDisk();
    std::string newId();
    std::string newRev();

    const std::filesystem::path m_files;
    const std::filesystem::path m_temp;
    const std::uint64_t m_quota;

    mutable std::mutex m_mutex;
    std::map<std::string, StoreEntry> m_entries; // by folded path
    std::unordered_map<std::string, std::string> m_keysById;
    std::uint64_t m_used = 0;
    std::uint64_t m_counter = 0;
};
