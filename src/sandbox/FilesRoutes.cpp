/*
 * Serves the files/ RPC endpoints. Each handler parses the JSON argument through rpcArg and
 * stringMember, resolves paths in the shared FileStore, and writes the reply with MetadataJson.
 * Store errors become tagged error bodies through pathError. Listing keeps no server state:
 * replyPage packs the folder key, recursion flag, limit and last key shown into a ListCursor, and
 * list_folder/continue decodes it and resumes there. install wraps every route except the retired
 * search in an authorize check.
 */
#include "FilesRoutes.h"

#include "ApiReply.h"
#include "FileStore.h"
#include "LinkRegistry.h"
#include "ListCursor.h"
#include "MetadataJson.h"
#include "PathText.h"
#include "SandboxOptions.h"

using namespace ApiReply;
using httplib::Request;
using httplib::Response;

namespace {

// Returns the member only when it exists and is a JSON bool. A missing member, or one of another
// type such as the string "true", yields fallback.
bool boolMember(const rapidjson::Value& arg, const char* name, bool fallback)
{
    auto it = arg.FindMember(name);
    return it != arg.MemberEnd() && it->value.IsBool() ? it->value.GetBool() : fallback;
}

// The store refuses "/a//b" and "/a/" as malformed; ids need no such check.
StoreResult lookupPath(FileStore& store, const std::string& path)
{
    // rfind(..., 0) tests for the "id:" prefix. Only paths that lack it go through the
    // well-formedness check.
    if (path.rfind("id:", 0) != 0 && !PathText::isWellFormed(path))
        return {StoreError::MalformedPath, {}};
    return store.lookup(path);
}

// Wraps an inner error pair in an outer tag. The summary becomes tag + "/" + inner.first, and
// inner.second is spliced in raw as the value of member tag, so it must already be JSON text.
void pathError(Response& res, const std::string& tag, std::pair<std::string, std::string> inner)
{
    routeError(res, tag + "/" + inner.first, "{\".tag\": \"" + tag + "\", \"" + tag + "\": " + inner.second + "}");
}

} // namespace

void FilesRoutes::install(httplib::Server& server)
{
    // Each registered route checks the caller with authorize before dispatching to the member
    // handler, and the handler never runs when authorize fails. server is captured by reference
    // only for the registrations made inside install.
    auto rpc = [this, &server](const std::string& route, auto handler) {
        server.Post("/2/" + route, [this, route, handler](const Request& req, Response& res) {
            if (authorize(m_context.accounts, req, res))
                (this->*handler)(req, res);
        });
    };
    rpc("files/get_metadata", &FilesRoutes::getMetadata);
    rpc("files/list_folder", &FilesRoutes::listFolder);
    rpc("files/list_folder/continue", &FilesRoutes::listFolderContinue);
    rpc("files/search_v2", &FilesRoutes::searchV2);
    rpc("files/get_temporary_link", &FilesRoutes::getTemporaryLink);
    // Registers two routes per handler, route and route_v2, and passes v2 so that one method can
    // shape both replies.
    auto versioned = [this, &server](const std::string& route, void (FilesRoutes::*handler)(const Request&, Response&, bool)) {
        for (bool v2 : {false, true}) {
            server.Post("/2/" + route + (v2 ? "_v2" : ""), [this, handler, v2](const Request& req, Response& res) {
                if (authorize(m_context.accounts, req, res))
                    (this->*handler)(req, res, v2);
            });
        }
    };
    // The first search route is retired: clients must move to search_v2.
    server.Post("/2/files/search", [](const Request&, Response& res) {
        // No authorize check runs here, so any caller gets this error.
        badInput(res, "files/search", "this route was retired; use files/search_v2");
    });
    versioned("files/create_folder", &FilesRoutes::createFolder);
    versioned("files/delete", &FilesRoutes::remove);
}

void FilesRoutes::getMetadata(const Request& req, Response& res)
{
    const std::string route = "files/get_metadata";
    rapidjson::Document arg;
    std::string path;
    if (!rpcArg(req, res, route, arg) || !stringMember(arg, "path", res, route, path))
        return;
    StoreResult found = lookupPath(m_context.store, path);
    if (found.error != StoreError::None)
        return pathError(res, "path", lookupError(found.error));
    json(res, MetadataJson::text(found.entry));
}

void FilesRoutes::createFolder(const Request& req, Response& res, bool v2)
{
    const std::string route = v2 ? "files/create_folder_v2" : "files/create_folder";
    rapidjson::Document arg;
    std::string path;
    if (!rpcArg(req, res, route, arg) || !stringMember(arg, "path", res, route, path))
        return;
    // autorename defaults to false when absent or not a bool. Failures are reported through
    // writeError rather than lookupError.
    StoreResult made = m_context.store.createFolder(path, boolMember(arg, "autorename", false));
    if (made.error != StoreError::None)
        return pathError(res, "path", writeError(made.error));
    // Both versions declare FolderMetadata, not the Metadata union: no ".tag".
    rapidjson::StringBuffer buffer;
    MetadataJson::Writer w(buffer);
    w.StartObject();
    MetadataJson::writeMembers(w, made.entry, false);
    w.EndObject();
    std::string metadata = buffer.GetString();
    // The v2 reply wraps the folder metadata in a "metadata" member, while the first version
    // returns it bare.
    json(res, v2 ? "{\"metadata\": " + metadata + "}" : metadata);
}

void FilesRoutes::remove(const Request& req, Response& res, bool v2)
{
    const std::string route = v2 ? "files/delete_v2" : "files/delete";
    rapidjson::Document arg;
    std::string path;
    if (!rpcArg(req, res, route, arg) || !stringMember(arg, "path", res, route, path))
        return;
    // The lookup runs first, so a malformed path or a missing entry is reported before any
    // removal. Both lookup and removal errors come back under the "path_lookup" tag, and the reply
    // carries the metadata of the removed entry.
    StoreResult found = lookupPath(m_context.store, path);
    if (found.error == StoreError::None)
        found = m_context.store.remove(path);
    if (found.error != StoreError::None)
        return pathError(res, "path_lookup", lookupError(found.error));
    std::string metadata = MetadataJson::text(found.entry);
    json(res, v2 ? "{\"metadata\": " + metadata + "}" : metadata);
}

void FilesRoutes::listFolder(const Request& req, Response& res)
{
    const std::string route = "files/list_folder";
    rapidjson::Document arg;
    std::string path;
    if (!rpcArg(req, res, route, arg) || !stringMember(arg, "path", res, route, path, true))
        return;
    // A requested limit can only lower the configured page size: with pageSize 500, limit 2000
    // gives 500 and limit 10 gives 10. Values outside 1..2000, or values that are not unsigned
    // integers, are refused.
    std::size_t limit = m_context.options.pageSize;
    if (auto it = arg.FindMember("limit"); it != arg.MemberEnd()) {
        if (!it->value.IsUint() || it->value.GetUint() < 1 || it->value.GetUint() > 2000)
            return badInput(res, route, "request body: limit: must be between 1 and 2000");
        limit = std::min<std::size_t>(limit, it->value.GetUint());
    }
    std::string folderKey;
    // An empty path leaves folderKey empty and skips the lookup. Otherwise the entry must exist
    // and be a folder.
    if (!path.empty()) {
        StoreResult found = lookupPath(m_context.store, path);
        if (found.error == StoreError::None && !found.entry.isFolder)
            found.error = StoreError::NotFolder;
        if (found.error != StoreError::None)
            return pathError(res, "path", lookupError(found.error));
        // The key is the folded display path, so even a folder named by an id yields a path-based
        // key for the cursor.
        folderKey = PathText::fold(found.entry.display);
    }
    replyPage(res, folderKey, boolMember(arg, "recursive", false), limit, {});
}

void FilesRoutes::listFolderContinue(const Request& req, Response& res)
{
    const std::string route = "files/list_folder/continue";
    rapidjson::Document arg;
    std::string text;
    if (!rpcArg(req, res, route, arg) || !stringMember(arg, "cursor", res, route, text))
        return;
    std::optional<ListCursor> cursor = ListCursor::decode(text);
    if (!cursor)
        return badInput(res, route, "request body: cursor: Invalid \"cursor\" parameter: \"" + text + "\"");
    // The folder may have gone since the cursor was made, and any lookup failure is reported as
    // not found.
    if (!cursor->folderKey.empty() && m_context.store.lookup(cursor->folderKey).error != StoreError::None)
        return pathError(res, "path", lookupError(StoreError::NotFound));
    replyPage(res, cursor->folderKey, cursor->recursive, cursor->limit, cursor->afterKey);
}

void FilesRoutes::replyPage(Response& res, const std::string& folderKey, bool recursive, std::size_t limit,
                            const std::string& afterKey)
{
    FileStore::Page page = m_context.store.list(folderKey, afterKey, limit, recursive);
    // When the page is empty, the old afterKey is kept, so continuing an exhausted listing returns
    // the same cursor rather than starting over.
    ListCursor next{folderKey, recursive, limit, page.lastKey.empty() ? afterKey : page.lastKey};
    rapidjson::StringBuffer buffer;
    MetadataJson::Writer w(buffer);
    w.StartObject();
    w.Key("entries");
    w.StartArray();
    for (const auto& entry : page.entries)
        MetadataJson::writeObject(w, entry);
    w.EndArray();
    w.Key("cursor");
    std::string cursor = next.encode();
    w.String(cursor.data(), rapidjson::SizeType(cursor.size()));
    w.Key("has_more");
    w.Bool(page.hasMore);
    w.EndObject();
    json(res, buffer.GetString());
}

void FilesRoutes::searchV2(const Request& req, Response& res)
{
    const std::string route = "files/search_v2";
    rapidjson::Document arg;
    std::string query;
    if (!rpcArg(req, res, route, arg) || !stringMember(arg, "query", res, route, query))
        return;
    std::string folderKey;
    // When given, max_results replaces the default of 100. Unlike list_folder's limit, it is not
    // capped by the configured page size. An options value that is not an object is ignored.
    std::size_t limit = 100;
    if (auto options = arg.FindMember("options"); options != arg.MemberEnd() && options->value.IsObject()) {
        if (auto max = options->value.FindMember("max_results"); max != options->value.MemberEnd()) {
            if (!max->value.IsUint() || max->value.GetUint() < 1 || max->value.GetUint() > 1000)
                return badInput(res, route, "request body: options.max_results: must be between 1 and 1000");
            limit = max->value.GetUint();
        }
        if (options->value.HasMember("path")) {
            std::string path;
            if (!stringMember(options->value, "path", res, route, path, true))
                return;
            if (!path.empty()) {
                StoreResult found = lookupPath(m_context.store, path);
                if (found.error == StoreError::None && !found.entry.isFolder)
                    found.error = StoreError::NotFolder;
                if (found.error != StoreError::None)
                    return pathError(res, "path", lookupError(found.error));
                folderKey = PathText::fold(found.entry.display);
            }
        }
    }
    FileStore::Page page = m_context.store.search(folderKey, query, limit);
    rapidjson::StringBuffer buffer;
    MetadataJson::Writer w(buffer);
    w.StartObject();
    w.Key("matches");
    w.StartArray();
    // Every hit is reported as a filename match, with its metadata nested under a "metadata" union
    // member.
    for (const auto& entry : page.entries) {
        w.StartObject();
        w.Key("match_type");
        w.StartObject();
        w.Key(".tag");
        w.String("filename");
        w.EndObject();
        w.Key("metadata");
        w.StartObject();
        w.Key(".tag");
        w.String("metadata");
        w.Key("metadata");
        MetadataJson::writeObject(w, entry);
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    w.Key("has_more");
    w.Bool(page.hasMore);
    w.EndObject();
    json(res, buffer.GetString());
}

void FilesRoutes::getTemporaryLink(const Request& req, Response& res)
{
    const std::string route = "files/get_temporary_link";
    rapidjson::Document arg;
    std::string path;
    if (!rpcArg(req, res, route, arg) || !stringMember(arg, "path", res, route, path))
        return;
    StoreResult found = lookupPath(m_context.store, path);
    // A folder is refused with NotFile.
    if (found.error == StoreError::None && found.entry.isFolder)
        found.error = StoreError::NotFile;
    if (found.error != StoreError::None)
        return pathError(res, "path", lookupError(found.error));
    // The link carries a fresh registry token rather than the path, and the registry maps that
    // token to the entry id.
    std::string link = m_context.baseUrl + "/tmp/" + m_context.links.addTemporary(found.entry.id);
    rapidjson::StringBuffer buffer;
    MetadataJson::Writer w(buffer);
    w.StartObject();
    w.Key("metadata");
    w.StartObject();
    // Metadata here is written without its ".tag" member.
    MetadataJson::writeMembers(w, found.entry, false);
    w.EndObject();
    w.Key("link");
    w.String(link.data(), rapidjson::SizeType(link.size()));
    w.EndObject();
    json(res, buffer.GetString());
}
