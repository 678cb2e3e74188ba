/*
 * Hashes data in 4 MiB blocks: m_block digests the current block, and each filled block's digest
 * is fed into m_overall. finish() returns m_overall's final digest as hex.
 */
#include "ContentHasher.h"

#include <algorithm>
#include <cstdio>

ContentHasher::ContentHasher()
    : m_block(EVP_MD_CTX_new()), m_overall(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(m_block, EVP_sha256(), nullptr);
    EVP_DigestInit_ex(m_overall, EVP_sha256(), nullptr);
}

ContentHasher::~ContentHasher()
{
    EVP_MD_CTX_free(m_block);
    EVP_MD_CTX_free(m_overall);
}

// A chunk may cross a block boundary. With 10 bytes left in the block, a 30-byte chunk closes the
// block after 10 bytes and starts the next with 20.
void ContentHasher::add(const char* data, std::size_t length)
{
    while (length > 0) {
        std::size_t take = std::min(length, BlockSize - m_inBlock);
        EVP_DigestUpdate(m_block, data, take);
        m_inBlock += take;
        data += take;
        length -= take;
        if (m_inBlock == BlockSize)
            closeBlock();
    }
}

void ContentHasher::closeBlock()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_block, digest, &size);
    EVP_DigestUpdate(m_overall, digest, size);
    EVP_DigestInit_ex(m_block, EVP_sha256(), nullptr);
    m_inBlock = 0;
}

std::string ContentHasher::finish()
{
    // A trailing partial block counts as a block. With no input at all, no block is closed and the
    // result is the SHA-256 of no bytes.
    if (m_inBlock > 0)
        closeBlock();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_overall, digest, &size);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}
