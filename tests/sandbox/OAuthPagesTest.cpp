// The sign-in pages and the token endpoint as the loopback redirect sees them.
#include "SandboxClient.h"

#include <gtest/gtest.h>

namespace {

const std::string Redirect = "http%3A%2F%2F127.0.0.1%3A8888";

// Returns the text after the first "name=" up to the next '&' or the end of the URL, with no
// decoding. When no '&' follows, find gives npos and substr takes the rest.
std::string queryValue(const std::string& url, const std::string& name)
{
    auto start = url.find(name + "=");
    if (start == std::string::npos)
        return {};
    start += name.size() + 1;
    return url.substr(start, url.find('&', start) - start);
}

} // namespace

TEST(OAuthPagesTest, AllowRedirectsWithACodeGoodForOneToken)
{
    SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.isRunning()) << sandbox.errorText().toStdString();
    // With an empty token the client acts like a browser and sends no Authorization header.
    SandboxClient web(sandbox, "");

    auto page = web.get("/oauth2/authorize?client_id=orv-sandbox-key&response_type=code&redirect_uri=" + Redirect
                        + "&state=s1");
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("id=\"allow\""), std::string::npos);
    EXPECT_NE(page->body.find("id=\"deny\""), std::string::npos);
    // An unknown client_id is refused with 400 instead of a page.
    EXPECT_EQ(web.get("/oauth2/authorize?client_id=other&response_type=code")->status, 400);

    auto allowed = web.postForm("/oauth2/authorize/decide",
                                "decision=allow&client_id=orv-sandbox-key&state=s1&redirect_uri=" + Redirect);
    // Allow answers with a 302 to the redirect URI, carrying a code and the echoed state.
    ASSERT_EQ(allowed->status, 302);
    std::string location = allowed->get_header_value("Location");
    EXPECT_EQ(location.rfind("http://127.0.0.1:8888?code=", 0), 0u) << location;
    EXPECT_EQ(queryValue(location, "state"), "s1");
    std::string code = queryValue(location, "code");

    // The parameters in the query and an empty body, as older clients send them.
    std::string exchange = "/oauth2/token?client_id=orv-sandbox-key&client_secret=orv-sandbox-secret"
                           "&redirect_uri=http://127.0.0.1:8888&code=" + code + "&grant_type=authorization_code";
    // The issued access_token must then authorize API calls.
    auto token = web.postForm(exchange, "");
    ASSERT_EQ(token->status, 200) << token->body;
    auto reply = SandboxClient::json(token);
    SandboxClient signedIn(sandbox, reply["access_token"].GetString());
    EXPECT_EQ(signedIn.rpc("users/get_current_account", "null")->status, 200);

    // Sending the same code again fails with invalid_grant, because a code is good for one
    // exchange.
    auto reused = web.postForm(exchange, "");
    EXPECT_EQ(reused->status, 400);
    EXPECT_STREQ(SandboxClient::json(reused)["error"].GetString(), "invalid_grant");

    auto denied = web.postForm("/oauth2/authorize/decide",
                               "decision=deny&client_id=orv-sandbox-key&state=s2&redirect_uri=" + Redirect);
    ASSERT_EQ(denied->status, 302);
    std::string refusal = denied->get_header_value("Location");
    // Deny also redirects, carrying error=access_denied, a description and the state.
    EXPECT_EQ(queryValue(refusal, "error"), "access_denied");
    EXPECT_FALSE(queryValue(refusal, "error_description").empty());
    EXPECT_EQ(queryValue(refusal, "state"), "s2");
}

TEST(OAuthPagesTest, AutoApproveRedirectsAtOnceAndDenyCanCarryTheErrorAlone)
{
    // --auto-approve skips the page, so authorize answers 302 with a code at once.
    // --deny-error-only drops the description and state, so Location is exactly the redirect URI
    // plus the error.
    SandboxProcess sandbox({"--auto-approve", "--deny-error-only"});
    ASSERT_TRUE(sandbox.isRunning()) << sandbox.errorText().toStdString();
    SandboxClient web(sandbox, "");

    auto approved = web.get("/oauth2/authorize?client_id=orv-sandbox-key&response_type=code&redirect_uri=" + Redirect);
    ASSERT_EQ(approved->status, 302);
    EXPECT_FALSE(queryValue(approved->get_header_value("Location"), "code").empty());

    auto denied = web.postForm("/oauth2/authorize/decide",
                               "decision=deny&client_id=orv-sandbox-key&state=s&redirect_uri=" + Redirect);
    EXPECT_EQ(denied->get_header_value("Location"), "http://127.0.0.1:8888?error=access_denied");
    EXPECT_EQ(web.get("/logout")->status, 200);
}
