#pragma once

#include <filesystem>
#include <string>

// The certificate the sandbox serves. Either files given by the user, or a
// throwaway CA and a server certificate for 127.0.0.1 and localhost signed by
// it, made at start (EC P-256, valid for two days) so that clients verify TLS
// exactly as they do against the service.
struct TlsIdentity {
    std::string certFile;
    std::string keyFile;
    std::string caFile;

    // Writes ca.pem, server.pem and server-key.pem into folder; throws
    // std::runtime_error when OpenSSL fails.
    static TlsIdentity makeThrowaway(const std::filesystem::path& folder);
};
