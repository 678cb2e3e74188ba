#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>

// Serves an open file as the reply body in 64 KiB reads, so that a download of
// gigabytes never sits in memory. Takes ownership of fd.
void streamFile(httplib::Response& res, int fd, std::uint64_t size, const std::string& contentType);

// Writes the request body to a file as it arrives. Returns false when the body
// could not be read or written, or exceeds maxBytes (then exceeded is set).
struct ReceivedFile {
    std::uint64_t size = 0;
    std::string contentHash;
    bool exceeded = false;
};
bool receiveToFile(const httplib::ContentReader& reader, const std::string& path, std::uint64_t maxBytes,
                   ReceivedFile& received);
