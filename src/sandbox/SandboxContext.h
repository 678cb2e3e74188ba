#pragma once

#include <string>

class Accounts;
class FileStore;
class LinkRegistry;
struct SandboxOptions;

// What the route groups share. baseUrl is the one origin that stands for the
// API, content and web hosts alike ("https://127.0.0.1:<port>").
struct SandboxContext {
    const SandboxOptions& options;
    FileStore& store;
    Accounts& accounts;
    LinkRegistry& links;
    std::string baseUrl;
};
