/*
 * Serves the content routes and the link GETs. Upload checks the content type and reads its
 * options from the Dropbox-API-Arg header. It then streams the body into a store temp file, which
 * yields size and content hash, commits that file and answers with the new metadata. Download and
 * the link GETs open a read handle and stream the file from its descriptor. Failures take the 400
 * text or 409 JSON shapes built by ApiReply.
 */
#include "ContentRoutes.h"

#include "ApiReply.h"
#include "FileStore.h"
#include "FileStreaming.h"
#include "LinkRegistry.h"
#include "MetadataJson.h"

#include <ctime>

using namespace ApiReply;
using httplib::Request;
using httplib::Response;

namespace {

// The type only has to start with application/octet-stream, so a type with parameters after it
// passes. An empty type passes only for callers that allow it: download does, upload does not.
bool isContentType(const std::string& type, bool allowEmpty)
{
    return (allowEmpty && type.empty()) || type.rfind("application/octet-stream", 0) == 0
        || type == "text/plain; charset=dropbox-cors-hack";
}

// Returns true when it has already answered 400, so callers stop on true.
bool refuseContentType(const Request& req, Response& res, const std::string& route, bool allowEmpty)
{
    std::string type = req.get_header_value("Content-Type");
    if (isContentType(type, allowEmpty))
        return false;
    badInput(res, route,
             "Bad HTTP \"Content-Type\" header: \"" + type
                 + "\".  Expecting one of \"application/octet-stream\", \"text/plain; charset=dropbox-cors-hack\".");
    return true;
}

// "2015-05-12T15:50:38Z" -> seconds; 0 when the text has another form.
std::int64_t parseIsoTime(const std::string& text)
{
    // strptime and timegm read the text as UTC. Trailing text or another layout gives 0, which the
    // store treats as "use the commit time".
    std::tm parts{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return end && *end == '\0' ? std::int64_t(timegm(&parts)) : 0;
}

} // namespace

void ContentRoutes::install(httplib::Server& server)
{
    // This handler takes a ContentReader, so the body is still unread when upload runs and can be
    // refused before any of it arrives.
    server.Post("/2/files/upload", [this](const Request& req, Response& res, const httplib::ContentReader& reader) {
        if (authorize(m_context.accounts, req, res))
            upload(req, res, reader);
    });
    server.Post("/2/files/download", [this](const Request& req, Response& res) {
        if (authorize(m_context.accounts, req, res))
            download(req, res);
    });
    // The link GETs skip authorize; the captured token alone picks the file. The shared form
    // ignores whatever follows the token.
    server.Get(R"(/tmp/([a-z0-9]+))", [this](const Request& req, Response& res) {
        serveLink(res, m_context.links.temporaryTarget(req.matches[1]));
    });
    server.Get(R"(/s/([a-z0-9]+)/.*)", [this](const Request& req, Response& res) {
        serveLink(res, m_context.links.sharedTarget(req.matches[1]));
    });
}

void ContentRoutes::upload(const Request& req, Response& res, const httplib::ContentReader& reader)
{
    const std::string route = "files/upload";
    // Until the body is read the connection cannot serve another request.
    res.set_header("Connection", "close");
    rapidjson::Document arg;
    std::string path;
    if (refuseContentType(req, res, route, false) || !headerArg(req, res, route, arg)
        || !stringMember(arg, "path", res, route, path))
        return;

    FileStore::Upload upload;
    // mode may be a bare string or an object with .tag. Update counts only with a string "update"
    // rev; {".tag": "update"} without one falls through and is refused as "unknown tag 'update'".
    // A missing mode leaves Add.
    if (auto mode = arg.FindMember("mode"); mode != arg.MemberEnd()) {
        const rapidjson::Value& value = mode->value;
        std::string tag = value.IsString() ? value.GetString()
            : value.IsObject() && value.HasMember(".tag") && value[".tag"].IsString() ? value[".tag"].GetString()
                                                                                    : "";
        if (tag == "overwrite") {
            upload.mode = FileStore::WriteMode::Overwrite;
        } else if (tag == "update" && value.IsObject() && value.HasMember("update") && value["update"].IsString()) {
            upload.mode = FileStore::WriteMode::Update;
            upload.updateRev = value["update"].GetString();
        } else if (tag != "add") {
            return badInput(res, route, "HTTP header \"Dropbox-API-Arg\": mode: unknown tag '" + tag + "'");
        }
    }
    // A non-bool autorename or a non-string client_modified is ignored, not refused.
    if (auto rename = arg.FindMember("autorename"); rename != arg.MemberEnd() && rename->value.IsBool())
        upload.autorename = rename->value.GetBool();
    if (auto modified = arg.FindMember("client_modified"); modified != arg.MemberEnd() && modified->value.IsString())
        upload.clientModified = parseIsoTime(modified->value.GetString());

    // A declared length over the limit is refused before a byte of the body is read.
    if (req.has_header("Content-Length") && std::stoull(req.get_header_value("Content-Length")) > UploadLimit)
        return routeError(res, "payload_too_large", "{\".tag\": \"payload_too_large\"}");

    upload.tempFile = m_context.store.newTempFile();
    ReceivedFile received;
    // Received bytes are capped at UploadLimit too, so a body without Content-Length is limited as
    // well. A cap hit gives the 409 payload_too_large; any other short read gives 400.
    if (!receiveToFile(reader, upload.tempFile, UploadLimit, received)) {
        if (received.exceeded)
            return routeError(res, "payload_too_large", "{\".tag\": \"payload_too_large\"}");
        return badInput(res, route, "request body: the upload did not arrive whole");
    }
    // The body has been read whole, so the connection may be kept for another request.
    res.headers.erase("Connection");
    upload.size = received.size;
    upload.contentHash = received.contentHash;

    StoreResult stored = m_context.store.commit(path, upload);
    // Store failures come back inside the "path" reason of an upload error, with an empty
    // upload_session_id.
    if (stored.error != StoreError::None) {
        auto [summary, error] = writeError(stored.error);
        return routeError(res, "path/" + summary,
                          "{\".tag\": \"path\", \"path\": {\"reason\": " + error + ", \"upload_session_id\": \"\"}}");
    }
    rapidjson::StringBuffer buffer;
    MetadataJson::Writer w(buffer);
    w.StartObject();
    MetadataJson::writeMembers(w, stored.entry, false);
    w.EndObject();
    json(res, buffer.GetString());
}

void ContentRoutes::download(const Request& req, Response& res)
{
    const std::string route = "files/download";
    rapidjson::Document arg;
    std::string path;
    if (refuseContentType(req, res, route, true) || !headerArg(req, res, route, arg)
        || !stringMember(arg, "path", res, route, path))
        return;
    FileStore::ReadHandle file = m_context.store.openForRead(path);
    if (file.error != StoreError::None) {
        auto [summary, error] = lookupError(file.error);
        return routeError(res, "path/" + summary, "{\".tag\": \"path\", \"path\": " + error + "}");
    }
    rapidjson::StringBuffer buffer;
    // The metadata goes into the Dropbox-API-Result header, written with MetadataJson::AsciiWriter
    // where upload's body uses Writer.
    MetadataJson::AsciiWriter w(buffer);
    w.StartObject();
    MetadataJson::writeMembers(w, file.entry, false);
    w.EndObject();
    res.set_header("Dropbox-API-Result", buffer.GetString());
    streamFile(res, file.fd, file.entry.size, "application/octet-stream");
}

// An unknown token, an entry that is gone, a folder and a failed open all get the same plain-text
// 404.
void ContentRoutes::serveLink(Response& res, const std::optional<std::string>& fileId)
{
    FileStore::ReadHandle file = fileId ? m_context.store.openForRead(*fileId) : FileStore::ReadHandle{};
    if (!fileId || file.error != StoreError::None) {
        res.status = 404;
        res.set_content("This link has expired or its file is gone.", "text/plain; charset=utf-8");
        return;
    }
    streamFile(res, file.fd, file.entry.size, "application/octet-stream");
}
