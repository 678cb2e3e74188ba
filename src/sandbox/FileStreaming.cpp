/*
 * Moves file contents between disk and HTTP bodies without holding them whole in memory.
 * streamFile lets httplib pull the file at the offsets it asks for. receiveToFile hashes each
 * incoming body piece and batches the pieces into 1 MiB writes, and it deletes the file when the
 * body fails.
 */
#include "FileStreaming.h"

#include "ContentHasher.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

void streamFile(httplib::Response& res, int fd, std::uint64_t size, const std::string& contentType)
{
    // Both lambdas share the descriptor through this pointer. The second one closes it once the
    // reply is done, so the caller must not close fd.
    auto file = std::make_shared<int>(fd);
    res.set_content_provider(
        std::size_t(size), contentType,
        [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::vector<char> buffer(std::min<std::size_t>(length, 64 * 1024));
            // pread reads at the given offset without moving a file position. A short read is
            // fine, since only the bytes actually got are passed on.
            ssize_t got = ::pread(*file, buffer.data(), buffer.size(), off_t(offset));
            if (got <= 0)
                return false;
            return sink.write(buffer.data(), std::size_t(got));
        },
        [file](bool) { ::close(*file); });
}

namespace {

bool writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        ssize_t put = ::write(fd, data, length);
        if (put <= 0)
            return false;
        data += put;
        length -= std::size_t(put);
    }
    return true;
}

} // namespace

bool receiveToFile(const httplib::ContentReader& reader, const std::string& path, std::uint64_t maxBytes,
                   ReceivedFile& received)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ContentHasher hasher;
    // The body arrives in small pieces; writing them one by one costs a system call each.
    std::vector<char> pending;
    pending.reserve(1 << 20);
    bool writeFailed = false;
    bool complete = reader([&](const char* data, std::size_t length) {
        // The check comes before counting, so size holds only accepted bytes. With maxBytes 10 and
        // 8 bytes received, a 3-byte piece gives 11, which sets exceeded and stops the read.
        if (received.size + length > maxBytes) {
            received.exceeded = true;
            return false;
        }
        hasher.add(data, length);
        received.size += length;
        pending.insert(pending.end(), data, data + length);
        if (pending.size() >= (1 << 20)) {
            writeFailed = !writeAll(fd, pending.data(), pending.size());
            pending.clear();
        }
        return !writeFailed;
    });
    writeFailed = writeFailed || !writeAll(fd, pending.data(), pending.size());
    ::close(fd);
    received.contentHash = hasher.finish();
    if (!complete || writeFailed) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}
