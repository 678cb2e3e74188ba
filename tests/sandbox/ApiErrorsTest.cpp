// The statuses and shapes of the sandbox's error replies.
#include "SandboxClient.h"

#include <gtest/gtest.h>

namespace {

// Returns error[".tag"] from a JSON reply, or "" when the body is not an object carrying that
// member. This way a plain-text 400 reply compares equal to an empty expected tag.
std::string tagOf(const httplib::Result& result)
{
    auto reply = SandboxClient::json(result);
    return reply.IsObject() && reply.HasMember("error") && reply["error"].HasMember(".tag")
        ? reply["error"][".tag"].GetString()
        : "";
}

} // namespace

TEST(ApiErrorsTest, BadInputIs400PlainTextAndBadTokensAre401Json)
{
    // The sandbox starts knowing "old-token" as an expired token, so that case gets a different
    // tag from an unknown token.
    SandboxProcess sandbox({"--expired-token", "old-token"});
    ASSERT_TRUE(sandbox.isRunning()) << sandbox.errorText().toStdString();
    SandboxClient api(sandbox);
    // An empty token makes withToken leave out the Authorization header altogether.
    SandboxClient anonymous(sandbox, "");
    SandboxClient unknown(sandbox, "made-up");
    SandboxClient expired(sandbox, "old-token");

    struct Case {
        const char* what;
        httplib::Result result;
        int status;
        std::string contentType;
        std::string tag;
    };
    // Every request is sent while the array is built, in the listed order, before any check runs.
    // Malformed input should give 400 plain text with no tag. Token problems should give 401 JSON.
    // Missing paths should give 409 with tag "path". The last row is a 200 baseline.
    Case cases[] = {
        {"a body that is not JSON", api.rpc("files/get_metadata", R"({"path": "/a"b"})"), 400,
         "text/plain; charset=utf-8", ""},
        {"a path without a leading slash", api.rpc("files/get_metadata", R"({"path": "a.txt"})"), 400,
         "text/plain; charset=utf-8", ""},
        {"a header argument with raw non-ASCII", api.download("{\"path\": \"/\xc3\xb1.txt\"}"), 400,
         "text/plain; charset=utf-8", ""},
        {"a header argument that is not JSON", api.download(R"({"path": "/x)"), 400, "text/plain; charset=utf-8", ""},
        {"no token", anonymous.rpc("users/get_current_account", "null"), 401, "application/json",
         "invalid_access_token"},
        {"an unknown token", unknown.rpc("users/get_current_account", "null"), 401, "application/json",
         "invalid_access_token"},
        {"an expired token", expired.rpc("users/get_current_account", "null"), 401, "application/json",
         "expired_access_token"},
        {"a missing file", api.rpc("files/get_metadata", R"({"path": "/none"})"), 409, "application/json", "path"},
        {"a link to a missing file", api.rpc("files/get_temporary_link", R"({"path": "/x"})"), 409,
         "application/json", "path"},
        {"the account", api.rpc("users/get_current_account", "null"), 200, "application/json", ""},
    };
    for (auto& c : cases) {
        // The ASSERT stops the test if no reply arrived, since the lines below dereference the
        // Result.
        ASSERT_TRUE(c.result) << c.what;
        EXPECT_EQ(c.result->status, c.status) << c.what << ": " << c.result->body;
        EXPECT_EQ(c.result->get_header_value("Content-Type"), c.contentType) << c.what;
        EXPECT_EQ(tagOf(c.result), c.tag) << c.what;
    }
}

TEST(ApiErrorsTest, UploadOverTheSingleRequestLimitIsRefusedByItsDeclaredLength)
{
    SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.isRunning()) << sandbox.errorText().toStdString();
    SandboxClient api(sandbox);
    // Only the headers travel: the sandbox answers from Content-Length alone.
    std::string reply = api.raw("POST /2/files/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Authorization: Bearer orv-sandbox-token\r\n"
                                "Dropbox-API-Arg: {\"path\": \"/huge.bin\"}\r\n"
                                "Content-Type: application/octet-stream\r\n"
                                "Content-Length: 157286401\r\n\r\n");
    // The declared length is 150 × 1048576 + 1 bytes, and the reply must start with a 409 status
    // line even though no body was sent.
    EXPECT_EQ(reply.rfind("HTTP/1.1 409", 0), 0u) << reply;
    EXPECT_NE(reply.find("\"payload_too_large\""), std::string::npos) << reply;
    // The refused upload must leave nothing behind, so a later lookup of /huge.bin still gives
    // 409.
    EXPECT_EQ(api.rpc("files/get_metadata", R"({"path": "/huge.bin"})")->status, 409);
}
