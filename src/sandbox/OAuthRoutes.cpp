/*
 * Serves the sandbox's OAuth flow. The authorize page checks the client and response type, then
 * either shows an Allow/Deny form or, with autoApprove, decides at once. decide redirects back
 * with a code or an access_denied error, or shows the result when no redirect_uri was given. The
 * token endpoint redeems codes or refresh tokens through the account store. Query and form
 * parameters are gathered into one multimap, and HTML built from request values is escaped.
 */
#include "OAuthRoutes.h"

#include "Accounts.h"
#include "ApiReply.h"
#include "FormText.h"
#include "SandboxOptions.h"
#include "UsersRoutes.h"

#include <openssl/evp.h>

using httplib::Request;
using httplib::Response;
using FormText::escapeHtml;

namespace {

using Fields = std::multimap<std::string, std::string>;

// Returns a value stored under name, or an empty string when there is none, so a missing field and
// an empty one look alike to callers.
std::string field(const Fields& fields, const std::string& name)
{
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// Query and form body together: old clients send the token request's
// parameters in the query with an empty body.
Fields fieldsOf(const Request& req)
{
    Fields fields;
    auto question = req.target.find('?');
    if (question != std::string::npos)
        FormText::parseInto(req.target.substr(question + 1), fields);
    // Form bodies are read only when Content-Type starts with the urlencoded type. Any other body,
    // JSON included, is ignored.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
        FormText::parseInto(req.body, fields);
    return fields;
}

// title and body are inserted unescaped, so callers must escape any request-supplied text first.
void page(Response& res, int status, const std::string& title, const std::string& body)
{
    res.status = status;
    res.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title
                        + "</title></head><body>" + body + "</body></html>\n",
                    "text/html; charset=utf-8");
}

// Appends the query with '?', or with '&' when the URI already has a query: "/cb" gives
// "/cb?code=x" and "/cb?a=b" gives "/cb?a=b&code=x".
std::string withQuery(const std::string& uri, const std::string& query)
{
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + query;
}

void redirect(Response& res, const std::string& location)
{
    res.status = 302;
    res.set_header("Location", location);
    res.set_header("Connection", "close");
}

// HTTP Basic credentials "key:secret" of the token request, when present.
std::pair<std::string, std::string> basicCredentials(const Request& req)
{
    std::string header = req.get_header_value("Authorization");
    if (header.rfind("Basic ", 0) != 0)
        return {};
    std::string encoded = header.substr(6);
    // Base64 output is never longer than its input, so a buffer of encoded.size() bytes is large
    // enough.
    std::string decoded(encoded.size(), '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                 reinterpret_cast<const unsigned char*>(encoded.data()), int(encoded.size()));
    if (length < 0)
        return {};
    decoded.resize(std::size_t(length));
    while (!decoded.empty() && decoded.back() == '\0') // padding decodes to zero bytes
        decoded.pop_back();
    // The split is at the first colon, so the secret may itself contain colons. For example,
    // "YTpi" decodes to "a:b", which yields key "a" and secret "b".
    auto colon = decoded.find(':');
    if (colon == std::string::npos)
        return {};
    return {decoded.substr(0, colon), decoded.substr(colon + 1)};
}

void tokenError(Response& res, const std::string& error, const std::string& description)
{
    // Errors use the error and error_description members with status 400, and both strings go
    // through quoted.
    ApiReply::json(res,
                   "{\"error\": " + ApiReply::quoted(error) + ", \"error_description\": " + ApiReply::quoted(description)
                       + "}",
                   400);
}

} // namespace

void OAuthRoutes::install(httplib::Server& server)
{
    server.Get("/oauth2/authorize", [this](const Request& req, Response& res) { authorizePage(fieldsOf(req), res); });
    server.Post("/oauth2/authorize/decide", [this](const Request& req, Response& res) {
        Fields fields = fieldsOf(req);
        // Any decision other than "allow", a missing one included, is a denial.
        decide(fields, field(fields, "decision") == "allow", res);
    });
    server.Post("/oauth2/token", [this](const Request& req, Response& res) { token(req, res); });
    server.Get("/logout", [](const Request&, Response& res) {
        page(res, 200, "Signed out", "<p>You have signed out of the sandbox.</p>");
    });
}

void OAuthRoutes::authorizePage(const Fields& fields, Response& res)
{
    if (!m_context.accounts.isClient(field(fields, "client_id")))
        return page(res, 400, "Error", "<p>Invalid client_id: \"" + escapeHtml(field(fields, "client_id")) + "\".</p>");
    if (field(fields, "response_type") != "code")
        return page(res, 400, "Error", "<p>Unsupported response_type: only \"code\" is served.</p>");
    // The client and response_type checks run before auto-approval, so an invalid request is
    // refused even when the form is skipped.
    if (m_context.options.autoApprove)
        return decide(fields, true, res);

    std::string hidden;
    // These parameters travel through the form as escaped hidden inputs, so decide receives them
    // in the next request.
    for (const char* name : {"client_id", "redirect_uri", "state", "token_access_type", "code_challenge"})
        hidden += std::string("<input type=\"hidden\" name=\"") + name + "\" value=\""
            + escapeHtml(field(fields, name)) + "\">";
    page(res, 200, "Sandbox - Authorize",
         "<h1>Allow access to the sandbox account?</h1>"
         "<p>The application asks to read and write the files of Sandbox User.</p>"
         "<form method=\"post\" action=\"/oauth2/authorize/decide\">"
             + hidden
             + "<button id=\"allow\" type=\"submit\" name=\"decision\" value=\"allow\">Allow</button> "
               "<button id=\"deny\" type=\"submit\" name=\"decision\" value=\"deny\">Deny</button></form>");
}

void OAuthRoutes::decide(const Fields& fields, bool allow, Response& res)
{
    // decide runs on a separate request, so the client is checked again here.
    if (!m_context.accounts.isClient(field(fields, "client_id")))
        return page(res, 400, "Error", "<p>Invalid client_id.</p>");
    std::string redirectUri = field(fields, "redirect_uri");
    std::string state = field(fields, "state");
    std::string stateQuery = state.empty() ? "" : "&state=" + FormText::encode(state);
    if (!allow) {
        if (redirectUri.empty())
            return page(res, 200, "Access denied", "<p>Access was not granted.</p>");
        // With denyErrorOnly, the redirect carries only error=access_denied, with neither a
        // description nor the state.
        if (m_context.options.denyErrorOnly)
            return redirect(res, withQuery(redirectUri, "error=access_denied"));
        return redirect(res, withQuery(redirectUri,
                                       "error=access_denied&error_description=The+user+chose+not+to+give+your+app+"
                                       "access+to+their+Dropbox+account."
                                           + stateQuery));
    }
    // Offline access is asked for by token_access_type "offline". The redirect_uri and
    // code_challenge are handed to the account store along with the code.
    std::string code = m_context.accounts.issueCode(redirectUri, field(fields, "token_access_type") == "offline",
                                                    field(fields, "code_challenge"));
    // Without a redirect_uri, the code is shown on a page for the user to copy.
    if (redirectUri.empty())
        return page(res, 200, "Access code",
                    "<p>Enter this code into the application:</p><p><code id=\"code\">" + escapeHtml(code)
                        + "</code></p>");
    redirect(res, withQuery(redirectUri, "code=" + FormText::encode(code) + stateQuery));
}

void OAuthRoutes::token(const Request& req, Response& res)
{
    Fields fields = fieldsOf(req);
    auto [clientId, clientSecret] = basicCredentials(req);
    // Credentials from the Basic header win. The form's client_id and client_secret are used only
    // when the header is absent or yields no key.
    if (clientId.empty()) {
        clientId = field(fields, "client_id");
        clientSecret = field(fields, "client_secret");
    }
    std::string grantType = field(fields, "grant_type");
    Accounts::Grant grant;
    if (grantType == "authorization_code") {
        grant = m_context.accounts.redeemCode(field(fields, "code"), clientId, clientSecret,
                                              field(fields, "redirect_uri"), field(fields, "code_verifier"));
    } else if (grantType == "refresh_token") {
        grant = m_context.accounts.refresh(field(fields, "refresh_token"), clientId, clientSecret);
    } else {
        return tokenError(res, "unsupported_grant_type", "grant_type must be authorization_code or refresh_token");
    }
    if (!grant.error.empty())
        return tokenError(res, grant.error, grant.description);
    // The reply's token type, lifetime, scope, uid and account id are fixed text. A refresh_token
    // member is added only when the grant carries one.
    std::string reply = "{\"access_token\": " + ApiReply::quoted(grant.accessToken)
        + ", \"token_type\": \"bearer\", \"expires_in\": 14400"
          ", \"scope\": \"account_info.read files.content.read files.content.write files.metadata.read "
          "sharing.read sharing.write\", \"uid\": \"3235641\", \"account_id\": \""
        + UsersRoutes::AccountId + "\"";
    if (!grant.refreshToken.empty())
        reply += ", \"refresh_token\": " + ApiReply::quoted(grant.refreshToken);
    ApiReply::json(res, reply + "}");
}
