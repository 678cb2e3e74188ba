/*
 * Builds the sandbox's HTTP replies in the shapes the Dropbox-style API uses: JSON route errors
 * with 409, auth errors with 401, rate limiting with 429, and plain-text 400s for bad input. It
 * also reads request arguments from the JSON body or from the Dropbox-API-Arg header. String
 * fields are checked, including the path pattern, and store errors are mapped to error tags. Every
 * argument reader writes the error reply itself and returns false, so a route handler only has to
 * return.
 */
#include "ApiReply.h"

#include "Accounts.h"
#include "PathText.h"

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace ApiReply {

void json(httplib::Response& res, const std::string& body, int status)
{
    res.status = status;
    res.set_content(body, "application/json");
}

void routeError(httplib::Response& res, const std::string& summary, const std::string& errorJson)
{
    // The summary gets "/..." added and is JSON-escaped; errorJson is pasted in unescaped, so it
    // must already be valid JSON.
    json(res, "{\"error_summary\": " + quoted(summary + "/...") + ", \"error\": " + errorJson + "}", 409);
}

void badInput(httplib::Response& res, const std::string& route, const std::string& message)
{
    // This error is plain text and not JSON.
    res.status = 400;
    res.set_content("Error in call to API function \"" + route + "\": " + message,
                    "text/plain; charset=utf-8");
}

void authError(httplib::Response& res, const std::string& tag)
{
    // The tag is inserted without escaping, so it must be plain JSON-safe text.
    json(res, "{\"error_summary\": \"" + tag + "/...\", \"error\": {\".tag\": \"" + tag + "\"}}", 401);
}

void tooManyRequests(httplib::Response& res, int retryAfterSeconds)
{
    // The same number goes into the Retry-After header and into the body's retry_after field.
    std::string seconds = std::to_string(retryAfterSeconds);
    res.set_header("Retry-After", seconds);
    json(res,
         "{\"error_summary\": \"too_many_requests/...\", \"error\": {\"reason\": {\".tag\": "
         "\"too_many_requests\"}, \"retry_after\": " + seconds + "}}",
         429);
}

bool authorize(Accounts& accounts, const httplib::Request& req, httplib::Response& res)
{
    switch (accounts.check(req.get_header_value("Authorization"))) {
    case Accounts::TokenState::Valid:
        return true;
    case Accounts::TokenState::Expired:
        authError(res, "expired_access_token");
        return false;
    // Missing and invalid tokens get the same reply.
    case Accounts::TokenState::Missing:
    case Accounts::TokenState::Invalid:
        authError(res, "invalid_access_token");
        return false;
    }
    return false;
}

namespace {

bool parse(const std::string& text, rapidjson::Document& arg, std::string& problem)
{
    arg.Parse(text.data(), text.size());
    if (!arg.HasParseError())
        return true;
    problem = std::string("could not decode input as JSON (") + rapidjson::GetParseError_En(arg.GetParseError())
        + ")";
    return false;
}

} // namespace

bool rpcArg(const httplib::Request& req, httplib::Response& res, const std::string& route,
            rapidjson::Document& arg, bool allowNull)
{
    std::string type = req.get_header_value("Content-Type");
    // A null argument is accepted only when the body is empty, nulls are allowed and no
    // Content-Type was sent at all.
    if (req.body.empty() && allowNull && type.empty()) {
        arg.SetNull();
        return true;
    }
    // This is a prefix test, so "application/json; charset=utf-8" passes, while the text/plain
    // variant must match exactly.
    if (type.rfind("application/json", 0) != 0 && type != "text/plain; charset=dropbox-cors-hack") {
        badInput(res, route,
                 "Bad HTTP \"Content-Type\" header: \"" + type
                     + "\".  Expecting one of \"application/json\", \"application/json; charset=utf-8\", "
                       "\"text/plain; charset=dropbox-cors-hack\".");
        return false;
    }
    std::string problem;
    if (!parse(req.body, arg, problem)) {
        badInput(res, route, "request body: " + problem);
        return false;
    }
    // With allowNull true, any JSON value passes, not only an object or null.
    if (!allowNull && !arg.IsObject()) {
        badInput(res, route, "request body: expected an object");
        return false;
    }
    return true;
}

bool headerArg(const httplib::Request& req, httplib::Response& res, const std::string& route,
               rapidjson::Document& arg)
{
    if (!req.has_header("Dropbox-API-Arg")) {
        badInput(res, route, "Must provide HTTP header \"Dropbox-API-Arg\" or URL parameter \"arg\".");
        return false;
    }
    std::string text = req.get_header_value("Dropbox-API-Arg");
    for (unsigned char c : text) {
        if (c >= 0x7F) {
            badInput(res, route,
                     "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON (raw non-ASCII "
                     "character; write it as \\uXXXX)");
            return false;
        }
    }
    std::string problem;
    if (!parse(text, arg, problem) || !arg.IsObject()) {
        // An empty problem means the JSON parsed but is not an object.
        badInput(res, route, "HTTP header \"Dropbox-API-Arg\": " + (problem.empty() ? "expected an object" : problem));
        return false;
    }
    return true;
}

bool stringMember(const rapidjson::Value& arg, const char* name, httplib::Response& res,
                  const std::string& route, std::string& out, bool allowRoot)
{
    // FindMember is only called on an object; for anything else the end iterator marks the field
    // as missing.
    auto it = arg.IsObject() ? arg.FindMember(name) : arg.MemberEnd();
    if (!arg.IsObject() || it == arg.MemberEnd() || !it->value.IsString()) {
        badInput(res, route, std::string("request body: missing required field '") + name + "'");
        return false;
    }
    out.assign(it->value.GetString(), it->value.GetStringLength());
    // Only a field named "path" gets the path rules below.
    if (std::string(name) != "path")
        return true;
    if (out == "/" && allowRoot) {
        badInput(res, route, "request body: path: Specify the root folder as an empty string rather than as \"/\".");
        return false;
    }
    // For example, with allowRoot true, "" passes, as do "/a" and "id:abc", while "a/b" is
    // refused.
    bool matches = (out.empty() && allowRoot) || out.rfind("/", 0) == 0 || out.rfind("id:", 0) == 0;
    if (!matches) {
        badInput(res, route,
                 "request body: path: '" + out
                     + "' did not match pattern '(/(.|[\\r\\n])*)?|id:.*|(ns:[0-9]+(/.*)?)'");
        return false;
    }
    return true;
}

std::pair<std::string, std::string> lookupError(StoreError error)
{
    switch (error) {
    case StoreError::NotFile: return {"not_file", "{\".tag\": \"not_file\"}"};
    case StoreError::NotFolder: return {"not_folder", "{\".tag\": \"not_folder\"}"};
    case StoreError::MalformedPath: return {"malformed_path", "{\".tag\": \"malformed_path\"}"};
    // Any other store error is reported as not_found.
    default: return {"not_found", "{\".tag\": \"not_found\"}"};
    }
}

std::pair<std::string, std::string> writeError(StoreError error)
{
    switch (error) {
    case StoreError::ConflictFile:
        return {"conflict/file", "{\".tag\": \"conflict\", \"conflict\": {\".tag\": \"file\"}}"};
    case StoreError::ConflictFolder:
        return {"conflict/folder", "{\".tag\": \"conflict\", \"conflict\": {\".tag\": \"folder\"}}"};
    case StoreError::InsufficientSpace:
        return {"insufficient_space", "{\".tag\": \"insufficient_space\"}"};
    case StoreError::MalformedPath:
        return {"malformed_path", "{\".tag\": \"malformed_path\", \"malformed_path\": null}"};
    default:
        // Any other store error is reported as no_write_permission.
        return {"no_write_permission", "{\".tag\": \"no_write_permission\"}"};
    }
}

// Gives a quoted, escaped JSON string; for example, a"b becomes "a\"b".
std::string quoted(const std::string& text)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.String(text.data(), rapidjson::SizeType(text.size()));
    return buffer.GetString();
}

} // namespace ApiReply
