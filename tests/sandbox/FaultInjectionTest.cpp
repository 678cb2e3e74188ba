// Faults injected per request, by header or queued through the admin route.
#include "SandboxClient.h"

#include <gtest/gtest.h>

// Each test gets its own sandbox process and a client for it. SetUp stores a 100000-byte file at
// /f.bin so the download faults have a body to cut.
class FaultInjectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isRunning()) << sandbox.errorText().toStdString();
        ASSERT_EQ(api.upload(R"({"path": "/f.bin"})", std::string(100000, 'f'))->status, 200);
    }

    // sandbox must stay declared before api, because api's constructor reads the base URL, port
    // and CA file from it.
    SandboxProcess sandbox;
    SandboxClient api{sandbox};
};

TEST_F(FaultInjectionTest, HeaderChoosesStatusTruncationOrReset)
{
    auto unavailable = api.rpc("files/get_metadata", R"({"path": "/f.bin"})", {{"X-Orv-Fault", "status=503"}});
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->status, 503);

    // A fault is written as "key=value" parts separated by "; ". A 429 carries the delay in both
    // the Retry-After header and error.retry_after.
    auto limited = api.rpc("files/get_metadata", R"({"path": "/f.bin"})", {{"X-Orv-Fault", "status=429; retry-after=7"}});
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(limited->get_header_value("Retry-After"), "7");
    EXPECT_EQ(limited->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(SandboxClient::json(limited)["error"]["retry_after"].GetInt(), 7);

    // A body cut short or a reset connection reaches the client as a transport failure.
    auto truncated = api.download(R"({"path": "/f.bin"})", {{"X-Orv-Fault", "truncate=5000"}});
    // httplib may report the cut body either as a failure or as a short reply. Either way, the
    // full 100000 bytes must not arrive.
    EXPECT_FALSE(truncated && truncated->body.size() == 100000);
    // raw reads only the declared length or up to the close, so it shows what went on the wire.
    // The headers still announce 100000 bytes, but only 5000 follow the blank line.
    std::string cut = api.raw("POST /2/files/download HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer orv-sandbox-token\r\n"
                              "Dropbox-API-Arg: {\"path\": \"/f.bin\"}\r\nX-Orv-Fault: truncate=5000\r\n"
                              "Content-Length: 0\r\n\r\n");
    ASSERT_NE(cut.find("\r\n\r\n"), std::string::npos);
    // The body size is the total minus the offset of the blank line minus 4 for "\r\n\r\n" itself.
    EXPECT_EQ(cut.size() - cut.find("\r\n\r\n") - 4, 5000u);
    EXPECT_NE(cut.find("Content-Length: 100000"), std::string::npos);

    // A reset gives a failed Result through httplib and an empty string through raw.
    EXPECT_FALSE(api.rpc("files/get_metadata", R"({"path": "/f.bin"})", {{"X-Orv-Fault", "reset"}}));
    EXPECT_EQ(api.raw("POST /2/files/get_metadata HTTP/1.1\r\nHost: x\r\nX-Orv-Fault: reset\r\n"
                      "Content-Length: 0\r\n\r\n"),
              "");

    auto delayed = api.rpc("files/get_metadata", R"({"path": "/f.bin"})", {{"X-Orv-Fault", "delay=10"}});
    EXPECT_EQ(delayed->status, 200);
    // delay=10 still answers normally, while an unknown fault word is refused with 400.
    EXPECT_EQ(api.rpc("files/get_metadata", R"({"path": "/f.bin"})", {{"X-Orv-Fault", "sometimes"}})->status, 400);
}

TEST_F(FaultInjectionTest, QueuedFaultHitsTheNextMatchingRequestsOnly)
{
    // "status%3D500" is the URL-encoded "status=500". count=2 and path restrict the fault to the
    // next two get_metadata calls, so the list_folder before them passes untouched and the third
    // get_metadata gets 200.
    ASSERT_EQ(api.postForm("/admin/fault?fault=status%3D500&count=2&path=/2/files/get_metadata", "")->status, 200);
    EXPECT_EQ(api.rpc("files/list_folder", R"({"path": ""})")->status, 200);
    EXPECT_EQ(api.rpc("files/get_metadata", R"({"path": "/f.bin"})")->status, 500);
    EXPECT_EQ(api.rpc("files/get_metadata", R"({"path": "/f.bin"})")->status, 500);
    EXPECT_EQ(api.rpc("files/get_metadata", R"({"path": "/f.bin"})")->status, 200);

    // Without count or path, this queued fault hits only the next request on any route, here
    // get_space_usage. The unparsable "nonsense" is refused with 400 and adds no second fault.
    ASSERT_EQ(api.postForm("/admin/fault?fault=status%3D503", "")->status, 200);
    ASSERT_EQ(api.postForm("/admin/fault?fault=nonsense", "")->status, 400);
    EXPECT_EQ(api.rpc("users/get_space_usage", "null")->status, 503);
    EXPECT_EQ(api.rpc("users/get_space_usage", "null")->status, 200);
}

TEST_F(FaultInjectionTest, RequestLogShowsWhatTheClientSent)
{
    api.rpc("files/get_metadata", R"({"path": "/f.bin"})", {{"X-Probe", "1"}});
    auto log = SandboxClient::json(api.get("/admin/requests"));
    ASSERT_TRUE(log.IsArray());
    // The log is an array in arrival order, so its last element is the rpc just sent. Its headers
    // are [name, value] pairs.
    const auto& last = log[log.Size() - 1];
    EXPECT_STREQ(last["target"].GetString(), "/2/files/get_metadata");
    EXPECT_STREQ(last["body"].GetString(), R"({"path": "/f.bin"})");
    bool probe = false;
    for (const auto& header : last["headers"].GetArray())
        probe = probe || std::string(header[0].GetString()) == "X-Probe";
    EXPECT_TRUE(probe);
}
