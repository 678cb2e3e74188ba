/*
 * Keeps an in-memory index of the namespace over a disk tree under files/ that mirrors display
 * paths. The index is a sorted map from folded path to entry plus a map from id to key. Uploads
 * arrive as temp files in tmp/ that commit() renames into place. Every public method takes
 * m_mutex, and m_used holds the summed size of indexed entries, checked against the quota. Missing
 * parent folders are created by makeParents, and revs and temp names draw from one counter.
 */
#include "FileStore.h"

#include "ContentHasher.h"
#include "PathText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Splits on whitespace; search requires every one of these words in a name.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        out.push_back(word);
    return out;
}

} // namespace

// Builds the index from the disk tree, so entries from an earlier run come back with fresh ids and
// revs.
FileStore::FileStore(fs::path dataDir, std::uint64_t quota)
    : m_files(dataDir / "files"), m_temp(dataDir / "tmp"), m_quota(quota)
{
    fs::create_directories(m_files);
    fs::remove_all(m_temp); // uploads cut off by an earlier stop
    fs::create_directories(m_temp);
    scanDisk();
}

void FileStore::scanDisk()
{
    std::vector<fs::path> paths;
    for (const auto& item : fs::recursive_directory_iterator(m_files))
        paths.push_back(item.path());
    // Sorting puts each folder before what it holds and makes the revs grow in path order.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        StoreEntry entry;
        entry.display = "/" + fs::relative(path, m_files).generic_string();
        entry.isFolder = fs::is_directory(path);
        entry.id = newId();
        // Folders keep size 0 and no rev, so m_used counts file bytes only.
        if (!entry.isFolder) {
            entry.rev = newRev();
            entry.size = fs::file_size(path);
            ContentHasher hasher;
            std::ifstream in(path, std::ios::binary);
            std::vector<char> buffer(1 << 16);
            // The gcount test lets the final short read, which sets failbit, still be hashed.
            while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
                hasher.add(buffer.data(), std::size_t(in.gcount()));
            entry.contentHash = hasher.finish();
            struct stat info{};
            ::stat(path.c_str(), &info);
            entry.serverModified = info.st_mtime;
            entry.clientModified = entry.serverModified;
        }
        insert(std::move(entry));
    }
}

std::string FileStore::newId()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string id = "id:";
    for (int i = 0; i < 22; ++i)
        id += alphabet[random() % (sizeof alphabet - 1)];
    return id;
}

std::string FileStore::newRev()
{
    // Revs are hex texts of at least nine digits that grow with every write.
    char text[32];
    // With m_counter at 6 this gives 5f0000000006. newTempFile also bumps the counter, so
    // successive revs may skip values but never go down.
    std::snprintf(text, sizeof text, "%012llx", 0x5f0000000000ULL + ++m_counter);
    return text;
}

// The folded display path is the key. insert_or_assign replaces an entry at the same key while
// m_used grows by the new size, so a caller that replaces must subtract the old size first, as
// commit does.
StoreEntry& FileStore::insert(StoreEntry entry)
{
    std::string key = PathText::fold(entry.display);
    m_keysById[entry.id] = key;
    m_used += entry.size;
    auto [it, inserted] = m_entries.insert_or_assign(key, std::move(entry));
    return it->second;
}

// An unknown id yields an empty key; anything else is folded as a path.
std::string FileStore::keyOf(const std::string& path) const
{
    if (startsWith(path, "id:")) {
        auto it = m_keysById.find(path);
        return it == m_keysById.end() ? std::string() : it->second;
    }
    return PathText::fold(path);
}

fs::path FileStore::diskPath(const std::string& display) const
{
    return m_files / display.substr(1);
}

StoreResult FileStore::lookup(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(keyOf(path));
    if (it == m_entries.end())
        return {StoreError::NotFound, {}};
    return {StoreError::None, it->second};
}

// Walks parentPath one segment at a time, creating missing folders and reusing the stored casing
// of existing ones. For "/A/b" with "/a" stored, parentDisplay becomes "/a/b". A file on the way
// returns ConflictFile, and folders made before it stay. An empty parentPath leaves parentDisplay
// empty.
StoreError FileStore::makeParents(const std::string& parentPath, std::string& parentDisplay)
{
    parentDisplay.clear();
    std::size_t start = 1;
    while (start <= parentPath.size() && !parentPath.empty()) {
        auto end = parentPath.find('/', start);
        if (end == std::string::npos)
            end = parentPath.size();
        std::string name = parentPath.substr(start, end - start);
        std::string candidate = parentDisplay + "/" + name;
        auto it = m_entries.find(PathText::fold(candidate));
        if (it == m_entries.end()) {
            StoreEntry folder;
            folder.isFolder = true;
            folder.display = candidate;
            folder.id = newId();
            fs::create_directories(diskPath(candidate));
            parentDisplay = insert(std::move(folder)).display;
        } else if (!it->second.isFolder) {
            return StoreError::ConflictFile;
        } else {
            parentDisplay = it->second.display;
        }
        start = end + 1;
    }
    return StoreError::None;
}

// Tries numbers 1, 2 and on through PathText::numbered until a folded candidate is free; the
// caller holds the lock.
std::string FileStore::freeName(const std::string& parentDisplay, const std::string& name,
                                bool isFolder) const
{
    for (int number = 1;; ++number) {
        std::string candidate = parentDisplay + "/" + PathText::numbered(name, number, isFolder);
        if (!m_entries.count(PathText::fold(candidate)))
            return candidate;
    }
}

StoreResult FileStore::createFolder(const std::string& path, bool autorename)
{
    if (!PathText::isWellFormed(path))
        return {StoreError::MalformedPath, {}};
    std::lock_guard lock(m_mutex);
    std::string parentDisplay;
    if (StoreError error = makeParents(PathText::parentOf(path), parentDisplay); error != StoreError::None)
        return {error, {}};
    // The parent part keeps the stored casing and the last name keeps the caller's casing.
    std::string display = parentDisplay + "/" + PathText::nameOf(path);
    auto existing = m_entries.find(PathText::fold(display));
    if (existing != m_entries.end()) {
        // Without autorename a clash is a conflict of the existing entry's kind; with it, a
        // numbered free name is used.
        if (!autorename)
            return {existing->second.isFolder ? StoreError::ConflictFolder : StoreError::ConflictFile, {}};
        display = freeName(parentDisplay, PathText::nameOf(path), true);
    }
    StoreEntry folder;
    folder.isFolder = true;
    folder.display = display;
    folder.id = newId();
    fs::create_directories(diskPath(display));
    return {StoreError::None, insert(std::move(folder))};
}

fs::path FileStore::newTempFile()
{
    std::lock_guard lock(m_mutex);
    return m_temp / ("upload-" + std::to_string(++m_counter));
}

StoreResult FileStore::commit(const std::string& path, const Upload& upload)
{
    // Each refused commit goes through discard, which removes the temp file and ignores errors
    // from doing so.
    auto discard = [&](StoreError error) {
        std::error_code ignored;
        fs::remove(upload.tempFile, ignored);
        return StoreResult{error, {}};
    };
    if (!PathText::isWellFormed(path))
        return discard(StoreError::MalformedPath);
    std::lock_guard lock(m_mutex);
    std::string parentDisplay;
    if (StoreError error = makeParents(PathText::parentOf(path), parentDisplay); error != StoreError::None)
        return discard(error);
    std::string name = PathText::nameOf(path);
    std::string display = parentDisplay + "/" + name;
    auto existing = m_entries.find(PathText::fold(display));
    const StoreEntry* replaced = nullptr;
    if (existing != m_entries.end()) {
        const StoreEntry& old = existing->second;
        bool mayReplace = !old.isFolder
            && (upload.mode == WriteMode::Overwrite
                || (upload.mode == WriteMode::Update && old.rev == upload.updateRev));
        // The service treats an upload of the very same content as a no-op, not a conflict.
        if (!old.isFolder && upload.mode != WriteMode::Overwrite && old.contentHash == upload.contentHash
            && old.size == upload.size) {
            // This check runs before the rev test, so an Update with a stale rev but identical
            // content also returns the stored entry unchanged.
            StoreEntry same = old;
            discard(StoreError::None);
            return {StoreError::None, same};
        }
        // A replacement keeps the old display casing and, below, the old id.
        if (mayReplace) {
            replaced = &old;
            display = old.display;
        } else if (upload.autorename) {
            display = freeName(parentDisplay, name, false);
        } else {
            return discard(old.isFolder ? StoreError::ConflictFolder : StoreError::ConflictFile);
        }
    }
    std::uint64_t freed = replaced ? replaced->size : 0;
    // For example, with 100 bytes used, replacing a 40-byte file with a 60-byte one needs 120
    // within the quota.
    if (m_used - freed + upload.size > m_quota)
        return discard(StoreError::InsufficientSpace);

    std::error_code error;
    fs::rename(upload.tempFile, diskPath(display), error);
    // A failed rename is reported as NotFound.
    if (error)
        return discard(StoreError::NotFound);

    StoreEntry entry;
    entry.display = display;
    entry.id = replaced ? replaced->id : newId();
    entry.rev = newRev();
    entry.size = upload.size;
    entry.contentHash = upload.contentHash;
    entry.serverModified = nowSeconds();
    entry.clientModified = upload.clientModified ? upload.clientModified : entry.serverModified;
    // The old size comes off here because insert adds the new size over the same key.
    m_used -= freed;
    return {StoreError::None, insert(std::move(entry))};
}

// Removing a folder drops every key under key + "/", a contiguous range of the sorted map, and
// then deletes the disk tree. The entry returned is the one asked for.
StoreResult FileStore::remove(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    std::string key = keyOf(path);
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return {StoreError::NotFound, {}};
    StoreEntry removed = it->second;
    auto drop = [this](std::map<std::string, StoreEntry>::iterator victim) {
        m_used -= victim->second.size;
        m_keysById.erase(victim->second.id);
        return m_entries.erase(victim);
    };
    drop(it);
    std::string prefix = key + "/";
    for (auto child = m_entries.lower_bound(prefix);
         child != m_entries.end() && startsWith(child->first, prefix);)
        child = drop(child);
    std::error_code ignored;
    fs::remove_all(diskPath(removed.display), ignored);
    return {StoreError::None, removed};
}

// A folder yields NotFile with its entry and fd -1. A failed open yields NotFound, though the
// entry is still filled.
FileStore::ReadHandle FileStore::openForRead(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(keyOf(path));
    if (it == m_entries.end())
        return {StoreError::NotFound, {}, -1};
    if (it->second.isFolder)
        return {StoreError::NotFile, it->second, -1};
    // Opened under the lock: a later overwrite renames a new file into place and
    // this descriptor keeps reading the content it was opened on.
    int fd = ::open(diskPath(it->second.display).c_str(), O_RDONLY | O_CLOEXEC);
    return {fd < 0 ? StoreError::NotFound : StoreError::None, it->second, fd};
}

// afterKey is the previous page's lastKey, and upper_bound resumes just after it. A non-recursive
// listing skips keys with another "/" past the prefix. hasMore is set only when a further match
// exists beyond limit entries, so with limit 0 the first match sets it.
FileStore::Page FileStore::list(const std::string& folderKey, const std::string& afterKey,
                                std::size_t limit, bool recursive) const
{
    std::lock_guard lock(m_mutex);
    Page page;
    std::string prefix = folderKey + "/";
    auto it = afterKey.empty() ? m_entries.lower_bound(prefix) : m_entries.upper_bound(afterKey);
    for (; it != m_entries.end() && startsWith(it->first, prefix); ++it) {
        if (!recursive && it->first.find('/', prefix.size()) != std::string::npos)
            continue;
        if (page.entries.size() == limit) {
            page.hasMore = true;
            break;
        }
        page.entries.push_back(it->second);
        page.lastKey = it->first;
    }
    return page;
}

FileStore::Page FileStore::search(const std::string& folderKey, const std::string& query,
                                  std::size_t limit) const
{
    // Words are folded like keys and each must be a substring of the entry's folded last name. An
    // empty query gives an empty page.
    std::vector<std::string> wanted = words(PathText::fold(query));
    std::lock_guard lock(m_mutex);
    Page page;
    if (wanted.empty())
        return page;
    std::string prefix = folderKey + "/";
    for (auto it = m_entries.lower_bound(prefix); it != m_entries.end() && startsWith(it->first, prefix);
         ++it) {
        std::string name = PathText::nameOf(it->first);
        bool all = true;
        for (const auto& word : wanted)
            all = all && name.find(word) != std::string::npos;
        if (!all)
            continue;
        if (page.entries.size() == limit) {
            page.hasMore = true;
            break;
        }
        page.entries.push_back(it->second);
    }
    return page;
}

// The folder and its parents are made as needed, and names already present are skipped, so a
// second call with the same count adds nothing. File i holds its own name and a newline:
// "file-000001.txt\n" is 16 bytes.
StoreError FileStore::populate(const std::string& folder, std::size_t count)
{
    if (!PathText::isWellFormed(folder))
        return StoreError::MalformedPath;
    std::lock_guard lock(m_mutex);
    std::string folderDisplay;
    if (StoreError error = makeParents(folder, folderDisplay); error != StoreError::None)
        return error;
    for (std::size_t i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/file-%06zu.txt", i);
        std::string content = std::string(name + 1) + "\n";
        StoreEntry entry;
        entry.display = folderDisplay + name;
        if (m_entries.count(PathText::fold(entry.display)))
            continue;
        std::ofstream(diskPath(entry.display), std::ios::binary) << content;
        ContentHasher hasher;
        hasher.add(content.data(), content.size());
        entry.id = newId();
        entry.rev = newRev();
        entry.size = content.size();
        entry.contentHash = hasher.finish();
        entry.serverModified = entry.clientModified = nowSeconds();
        insert(std::move(entry));
    }
    return StoreError::None;
}

std::uint64_t FileStore::usedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_used;
}
