#pragma once

#include "SandboxContext.h"

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>

// The content routes (files/upload, files/download) and the plain GETs behind
// temporary and shared links. Bodies stream between socket and disk.
class ContentRoutes {
public:
    // The single-request upload limit of files/upload.
    static constexpr std::uint64_t UploadLimit = 150ULL * 1024 * 1024;

    explicit ContentRoutes(SandboxContext& context) : m_context(context) {}
    void install(httplib::Server& server);

private:
    void upload(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    void download(const httplib::Request& req, httplib::Response& res);
    void serveLink(httplib::Response& res, const std::optional<std::string>& fileId);

    SandboxContext& m_context;
};
