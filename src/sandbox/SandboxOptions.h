#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Command-line settings of the sandbox; every one has a default that lets a
// test start it with no arguments at all.
struct SandboxOptions {
    std::string dataDir;   // empty: a fresh temporary folder, removed at exit
    int port = 0;          // 0: any free port, told in the ready line
    std::string certFile;  // with keyFile: serve this certificate instead of a throwaway one
    std::string keyFile;
    std::string caFile;    // the file the ready line names as the CA to trust
    std::string appKey = "orv-sandbox-key";
    std::string appSecret = "orv-sandbox-secret";
    std::vector<std::string> tokens;        // valid access tokens (default: orv-sandbox-token)
    std::vector<std::string> expiredTokens; // tokens answered with expired_access_token
    bool autoApprove = false;
    bool denyErrorOnly = false;  // Deny redirects with error=access_denied alone
    std::size_t pageSize = 2000; // list_folder entries per reply when the request sets no limit
    std::uint64_t quota = std::uint64_t(2) << 40;
    std::vector<std::pair<std::string, std::size_t>> populate; // folder, count of files made at start

    // Returns false (with a message in error) on an unknown option or a bad value.
    bool parse(int argc, char** argv, std::string& error);
    static const char* usage();
};
