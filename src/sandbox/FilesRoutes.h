/*
 * Declares the object whose install method registers the files/ handlers on an httplib server.
 * Every handler works on the SandboxContext it holds by reference.
 */
#pragma once

#include "SandboxContext.h"

#include <httplib.h>

// The RPC routes of files/: metadata, folder creation, delete, listing with
// cursors, search_v2 and temporary links.
class FilesRoutes {
public:
    explicit FilesRoutes(SandboxContext& context) : m_context(context) {}
    void install(httplib::Server& server);

private:
    void getMetadata(const httplib::Request& req, httplib::Response& res);
    void createFolder(const httplib::Request& req, httplib::Response& res, bool v2);
    void remove(const httplib::Request& req, httplib::Response& res, bool v2);
    void listFolder(const httplib::Request& req, httplib::Response& res);
    void listFolderContinue(const httplib::Request& req, httplib::Response& res);
    void searchV2(const httplib::Request& req, httplib::Response& res);
    void getTemporaryLink(const httplib::Request& req, httplib::Response& res);

    void replyPage(httplib::Response& res, const std::string& folderKey, bool recursive, std::size_t limit,
                   const std::string& afterKey);

    // The handlers registered by install capture this and use this reference, so both the
    // FilesRoutes object and the context must outlive the server's use of them.
    SandboxContext& m_context;
};
