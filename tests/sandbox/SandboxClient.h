#pragma once

#include "SandboxProcess.h"

#include <httplib.h>
#include <rapidjson/document.h>

#include <string>

// Plain HTTPS calls to a running sandbox, verified against its CA, for tests
// that look at the raw replies.
class SandboxClient {
public:
    explicit SandboxClient(const SandboxProcess& sandbox, std::string token = "orv-sandbox-token");

    httplib::Result rpc(const std::string& route, const std::string& body, httplib::Headers headers = {});
    httplib::Result upload(const std::string& arg, const std::string& content, httplib::Headers headers = {});
    httplib::Result download(const std::string& arg, httplib::Headers headers = {});
    httplib::Result get(const std::string& pathAndQuery);
    httplib::Result postForm(const std::string& pathAndQuery, const std::string& form);

    // Sends raw request text over a fresh TLS connection and returns all it gets back.
    std::string raw(const std::string& requestText);

    static rapidjson::Document json(const httplib::Result& result);
    static std::string pathOf(const std::string& url); // "https://host:port/x?y" -> "/x?y"

private:
    httplib::Headers withToken(httplib::Headers headers) const;

    httplib::Client m_client;
    std::string m_token;
    int m_port;
    std::string m_caFile;
};
