#pragma once

#include <cstddef>
#include <string>

#include <openssl/evp.h>

// Dropbox's content hash: the SHA-256 of the concatenated SHA-256 digests of the
// file's 4 MiB blocks, as lower-case hex. Fed incrementally so that an upload is
// hashed while it streams to disk.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void add(const char* data, std::size_t length);
    std::string finish();

    static constexpr std::size_t BlockSize = 4 * 1024 * 1024;

private:
    void closeBlock();

    EVP_MD_CTX* m_block;
    EVP_MD_CTX* m_overall;
    std::size_t m_inBlock = 0;
};
