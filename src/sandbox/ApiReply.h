#pragma once

#include "StoreEntry.h"

#include <httplib.h>
#include <rapidjson/document.h>

#include <string>

class Accounts;

// How the sandbox answers, in the service's shapes: JSON replies with the exact
// content type, 409 route errors, 400 plain-text input errors, 401 auth errors.
namespace ApiReply {

void json(httplib::Response& res, const std::string& body, int status = 200);
// 409 {"error_summary": "<summary>/...", "error": <errorJson>}
void routeError(httplib::Response& res, const std::string& summary, const std::string& errorJson);
// 400 text/plain "Error in call to API function "<route>": <message>"
void badInput(httplib::Response& res, const std::string& route, const std::string& message);
void authError(httplib::Response& res, const std::string& tag);
void tooManyRequests(httplib::Response& res, int retryAfterSeconds);

// Answers 401 and returns false unless the request carries a valid bearer token.
bool authorize(Accounts& accounts, const httplib::Request& req, httplib::Response& res);

// Parses an RPC body; answers 400 and returns false when it is not valid JSON
// or has the wrong content type. An empty body is read as null when allowNull.
bool rpcArg(const httplib::Request& req, httplib::Response& res, const std::string& route,
            rapidjson::Document& arg, bool allowNull = false);
// Parses the Dropbox-API-Arg header of a content route; raw non-ASCII bytes are
// refused as the service does (they must be written as \uXXXX).
bool headerArg(const httplib::Request& req, httplib::Response& res, const std::string& route,
               rapidjson::Document& arg);

// Reads the string member `name`; answers 400 when it is missing or not a string,
// or (for "path") when it matches none of the service's path forms.
bool stringMember(const rapidjson::Value& arg, const char* name, httplib::Response& res,
                  const std::string& route, std::string& out, bool allowRoot = false);

// The LookupError and WriteError unions for a store error: summary text and JSON.
std::pair<std::string, std::string> lookupError(StoreError error);
std::pair<std::string, std::string> writeError(StoreError error);

std::string quoted(const std::string& text); // a JSON string literal

} // namespace ApiReply
