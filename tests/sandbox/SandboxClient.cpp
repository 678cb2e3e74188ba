/*
 * Wraps an httplib TLS client pointed at one running sandbox, adding the bearer token and the
 * API's request shapes. rpc posts JSON to /2/<route>, while upload and download carry their
 * argument in the Dropbox-API-Arg header. get and postForm send no token. raw bypasses httplib
 * with an OpenSSL BIO connection, so tests can send hand-written requests and see the reply bytes
 * as the server sent them. json and pathOf are static helpers for reading results.
 */
#include "SandboxClient.h"

#include <openssl/ssl.h>

// The client verifies the server certificate against the sandbox's CA file, and reads wait up to
// 60 seconds. m_caFile is kept as a member so raw can load the same file.
SandboxClient::SandboxClient(const SandboxProcess& sandbox, std::string token)
    : m_client(sandbox.baseUrl().toStdString()), m_token(std::move(token)), m_port(sandbox.port()),
      m_caFile(sandbox.caFile().toStdString())
{
    m_client.set_ca_cert_path(m_caFile.c_str());
    m_client.enable_server_certificate_verification(true);
    m_client.set_read_timeout(60);
}

httplib::Headers SandboxClient::withToken(httplib::Headers headers) const
{
    // An empty token means no Authorization header. headers arrives by value, so the caller's copy
    // is left unchanged.
    if (!m_token.empty())
        headers.emplace("Authorization", "Bearer " + m_token);
    return headers;
}

httplib::Result SandboxClient::rpc(const std::string& route, const std::string& body, httplib::Headers headers)
{
    return m_client.Post(("/2/" + route).c_str(), withToken(headers), body, "application/json");
}

httplib::Result SandboxClient::upload(const std::string& arg, const std::string& content, httplib::Headers headers)
{
    headers.emplace("Dropbox-API-Arg", arg);
    return m_client.Post("/2/files/upload", withToken(headers), content, "application/octet-stream");
}

httplib::Result SandboxClient::download(const std::string& arg, httplib::Headers headers)
{
    headers.emplace("Dropbox-API-Arg", arg);
    // The body is empty; the file comes back as the reply body.
    return m_client.Post("/2/files/download", withToken(headers), std::string(), "application/octet-stream");
}

httplib::Result SandboxClient::get(const std::string& pathAndQuery)
{
    return m_client.Get(pathAndQuery.c_str());
}

httplib::Result SandboxClient::postForm(const std::string& pathAndQuery, const std::string& form)
{
    return m_client.Post(pathAndQuery.c_str(), form, "application/x-www-form-urlencoded");
}

std::string SandboxClient::raw(const std::string& requestText)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(context, m_caFile.c_str(), nullptr);
    // Peer verification uses the same CA. If the handshake fails, BIO_do_connect fails and raw
    // returns "".
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    BIO* bio = BIO_new_ssl_connect(context);
    BIO_set_conn_hostname(bio, ("127.0.0.1:" + std::to_string(m_port)).c_str());
    std::string reply;
    if (BIO_do_connect(bio) == 1 && BIO_write(bio, requestText.data(), int(requestText.size())) > 0) {
        // Read one whole reply (headers, then Content-Length bytes) or up to the close.
        char buffer[4096];
        int got;
        std::size_t wanted = std::string::npos;
        // For example, with "Content-Length: 5000" in the headers and the blank line ending at
        // offset E, wanted becomes E + 4 + 5000 and reading stops once that many bytes have
        // arrived. Without that header wanted stays npos, and reading goes on until a read returns
        // nothing.
        while (reply.size() < wanted && (got = BIO_read(bio, buffer, sizeof buffer)) > 0) {
            reply.append(buffer, std::size_t(got));
            auto end = reply.find("\r\n\r\n");
            auto length = reply.find("Content-Length: ");
            if (wanted == std::string::npos && end != std::string::npos && length != std::string::npos && length < end)
                wanted = end + 4 + std::stoul(reply.substr(length + 16));
        }
    }
    BIO_free_all(bio);
    SSL_CTX_free(context);
    return reply;
}

rapidjson::Document SandboxClient::json(const httplib::Result& result)
{
    rapidjson::Document document;
    // For a failed Result the Document stays a Null value, so IsObject and IsArray checks on it
    // fail.
    if (result)
        document.Parse(result->body.c_str());
    return document;
}

std::string SandboxClient::pathOf(const std::string& url)
{
    auto start = url.find('/', url.find("://") + 3);
    return start == std::string::npos ? "/" : url.substr(start);
}
