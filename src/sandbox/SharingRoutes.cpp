/*
 * Serves the two shared-link routes on top of the file store and the link registry in the shared
 * context. Each route authorizes first, parses its RPC argument and resolves the path through the
 * store. It renders links with linkJson, which joins the base URL, the link token and the entry's
 * name with the entry's own metadata members. Links are kept by file id, so each reply looks the
 * file up again before showing it.
 */
#include "SharingRoutes.h"

#include "ApiReply.h"
#include "FileStore.h"
#include "FormText.h"
#include "LinkRegistry.h"
#include "MetadataJson.h"
#include "PathText.h"

using namespace ApiReply;
using httplib::Request;
using httplib::Response;

namespace {

// A SharedLinkMetadata object: the entry's metadata plus url and permissions.
std::string linkJson(const std::string& baseUrl, const LinkRegistry::SharedLink& link, const StoreEntry& entry)
{
    // Only the last path component appears, in the form FormText::encode returns it: token "abc"
    // on "/Docs/a.txt" gives <baseUrl>/s/abc/a.txt?dl=0.
    std::string url = baseUrl + "/s/" + link.token + "/" + FormText::encode(PathText::nameOf(entry.display)) + "?dl=0";
    rapidjson::StringBuffer buffer;
    MetadataJson::Writer w(buffer);
    w.StartObject();
    w.Key("url");
    w.String(url.data(), rapidjson::SizeType(url.size()));
    MetadataJson::writeMembers(w, entry);
    w.Key("link_permissions");
    w.StartObject();
    w.Key("can_revoke");
    w.Bool(true);
    w.Key("resolved_visibility");
    w.StartObject();
    w.Key(".tag");
    w.String("public");
    w.EndObject();
    w.Key("visibility_policies");
    w.StartArray();
    w.EndArray();
    for (const char* name : {"can_set_expiry", "can_remove_expiry", "allow_download", "can_allow_download",
                             "can_disallow_download", "allow_comments", "team_restricts_comments"}) {
        w.Key(name);
        // Every flag in the list is written true except team_restricts_comments, which is written
        // false.
        w.Bool(std::string(name) != "team_restricts_comments");
    }
    w.EndObject();
    w.EndObject();
    return buffer.GetString();
}

} // namespace

void SharingRoutes::install(httplib::Server& server)
{
    server.Post("/2/sharing/list_shared_links", [this](const Request& req, Response& res) {
        if (authorize(m_context.accounts, req, res))
            listSharedLinks(req, res);
    });
    server.Post("/2/sharing/create_shared_link_with_settings", [this](const Request& req, Response& res) {
        if (authorize(m_context.accounts, req, res))
            createSharedLink(req, res);
    });
}

void SharingRoutes::listSharedLinks(const Request& req, Response& res)
{
    const std::string route = "sharing/list_shared_links";
    rapidjson::Document arg;
    if (!rpcArg(req, res, route, arg))
        return;
    std::string onlyId;
    // Without a path every shared link is listed; with one, only links whose file id matches the
    // entry at that path are listed.
    if (arg.HasMember("path")) {
        std::string path;
        if (!stringMember(arg, "path", res, route, path))
            return;
        StoreResult found = m_context.store.lookup(path);
        if (found.error != StoreError::None)
            return routeError(res, "path/not_found", "{\".tag\": \"path\", \"path\": {\".tag\": \"not_found\"}}");
        onlyId = found.entry.id;
    }
    std::string links;
    for (const auto& link : m_context.links.allShared()) {
        if (!onlyId.empty() && link.fileId != onlyId)
            continue;
        StoreResult target = m_context.store.lookup(link.fileId);
        if (target.error != StoreError::None)
            continue; // the link died with its file
        links += (links.empty() ? "" : ", ") + linkJson(m_context.baseUrl, link, target.entry);
    }
    // All matching links go out in one reply, so has_more is always false here.
    json(res, "{\"links\": [" + links + "], \"has_more\": false}");
}

void SharingRoutes::createSharedLink(const Request& req, Response& res)
{
    const std::string route = "sharing/create_shared_link_with_settings";
    rapidjson::Document arg;
    std::string path;
    // Short-circuit order matters: path is read only once the argument has parsed.
    if (!rpcArg(req, res, route, arg) || !stringMember(arg, "path", res, route, path))
        return;
    StoreResult found = m_context.store.lookup(path);
    if (found.error != StoreError::None)
        return routeError(res, "path/not_found", "{\".tag\": \"path\", \"path\": {\".tag\": \"not_found\"}}");
    // An entry that already has a link is refused with shared_link_already_exists carrying that
    // link's metadata, so this route never makes a second link for one file id.
    if (auto existing = m_context.links.sharedFor(found.entry.id)) {
        return routeError(res, "shared_link_already_exists/metadata",
                          "{\".tag\": \"shared_link_already_exists\", \"shared_link_already_exists\": {\".tag\": "
                          "\"metadata\", \"metadata\": "
                              + linkJson(m_context.baseUrl, *existing, found.entry) + "}}");
    }
    // Only here is a new link registered; its token comes from addShared.
    json(res, linkJson(m_context.baseUrl, m_context.links.addShared(found.entry.id), found.entry));
}
