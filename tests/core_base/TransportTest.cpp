/*
 * Checks TCloudBase's request forms against the fixture's local server. It covers the verb, HTTP
 * version and headers each form sends, which statuses fill the response, how the port is chosen,
 * and the messages raised on platform failures. It also covers byte-exact bodies, downloads that
 * replace their target only on a whole success, progress reports, stream targets, JSON fetching
 * and nested requests, then the static address and text helpers. failure() returns the thrown
 * Exception's message, or "<no exception>", so tests compare messages as text.
 */
#include "TransportFixture.h"

#include "platform/Exception.h"

#include <QBuffer>
#include <QRegularExpression>

#include <functional>

namespace {

TCoreCloudHeaders headers(std::initializer_list<TCoreCloudHeader> list)
{
    return TCoreCloudHeaders(list);
}

QString failure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return "<no exception>";
}

} // namespace

TEST_F(TransportFixture, PostSendsExactlyTheCallersRequest)
{
    // Detail-level logging to t.log lets the end of the test check the request and reply lines.
    logTo();
    base.SetLogLevel(llDetail);
    base.SetAgent("agent/1");
    reply(201, "{\"id\":1}");
    QByteArray response = "old";
    const int status = base.HttpsPost(server.serverName(), "/2/files/x?q=1",
                                      headers({{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}}),
                                      "{\"path\": \"/a\"}", response);
    EXPECT_EQ(status, 201);
    EXPECT_EQ(response, "{\"id\":1}");
    // The port was taken from the server name, which carries it.
    EXPECT_EQ(base.Port(), server.port());

    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.version, "HTTP/1.0");
    EXPECT_EQ(r.path, "/2/files/x?q=1");
    EXPECT_EQ(r.body, "{\"path\": \"/a\"}");
    EXPECT_EQ(r.header("Authorization"), "Bearer t");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // 14 is the byte count of {"path": "/a"}, and the form adds no Accept or Expect header.
    EXPECT_EQ(r.header("Content-Length"), "14");
    EXPECT_EQ(r.header("User-Agent"), "agent/1");
    EXPECT_EQ(r.headerCount("Accept"), 0);
    EXPECT_EQ(r.headerCount("Expect"), 0);

    const QByteArray log = logText();
    // Each log line ends in CRLF and names the server plus resource, the status, or the reply
    // body.
    EXPECT_TRUE(log.contains(":HTTPS POST: " + server.serverName().toLatin1() + "/2/files/x?q=1\r\n"));
    EXPECT_TRUE(log.contains(":HTTPS POST RES:201\r\n"));
    EXPECT_TRUE(log.contains(":HTTPS POST RESULT:{\"id\":1}\r\n"));
}

TEST_F(TransportFixture, EachFormUsesItsVerbAndVersion)
{
    struct Case {
        const char* name;
        std::function<int(QByteArray&)> call;
        QByteArray method, version, body;
    };
    const QString s = server.serverName();
    // Passing hcPatch to HttpsPost turns it into PATCH, and HttpsUpdate sends PUT like HttpsPut.
    // Among these cases, only the DELETE forms use HTTP/1.1.
    const Case cases[] = {
        {"post", [&](QByteArray& r) { return base.HttpsPost(s, "/p", {}, "b", r); }, "POST", "HTTP/1.0", "b"},
        {"post patch", [&](QByteArray& r) { return base.HttpsPost(s, "/p", {}, "b", r, hcPatch); }, "PATCH", "HTTP/1.0", "b"},
        {"patch", [&](QByteArray& r) { return base.HttpsPatch(s, "/p", {}, "b", r); }, "PATCH", "HTTP/1.0", "b"},
        {"put", [&](QByteArray& r) { return base.HttpsPut(s, "/p", {}, "b", r); }, "PUT", "HTTP/1.0", "b"},
        {"update", [&](QByteArray& r) { return base.HttpsUpdate(s, "/p", {}, "b", r); }, "PUT", "HTTP/1.0", "b"},
        {"delete", [&](QByteArray& r) { return base.HttpsDelete(s, "/p", {}, r); }, "DELETE", "HTTP/1.1", ""},
        {"delete body", [&](QByteArray& r) { return base.HttpsDelete(s, "/p", {}, "b", r); }, "DELETE", "HTTP/1.1", "b"},
        {"empty post", [&](QByteArray& r) { return base.HttpsPost(s, "/p", {}, "", r); }, "POST", "HTTP/1.0", ""},
    };
    // One planned reply is expected to answer every request in the loop.
    reply(200, "ok");
    for (const Case& c : cases) {
        QByteArray response;
        EXPECT_EQ(c.call(response), 200) << c.name;
        const RecordedRequest r = server.lastRequest();
        EXPECT_EQ(r.method, c.method) << c.name;
        EXPECT_EQ(r.version, c.version) << c.name;
        EXPECT_EQ(r.body, c.body) << c.name;
    }
    // A bodyless DELETE carries no body framing; an empty POST declares zero bytes.
    QByteArray response;
    base.HttpsDelete(s, "/p", {}, response);
    EXPECT_EQ(server.lastRequest().headerCount("Content-Length"), 0);
    base.HttpsPost(s, "/p", {}, "", response);
    EXPECT_EQ(server.lastRequest().header("Content-Length"), "0");
}

TEST_F(TransportFixture, OnlyTheListedStatusesCarryTheirBody)
{
    const QString s = server.serverName();
    using Form = std::function<int(QByteArray&)>;
    const QList<QPair<const char*, Form>> forms = {
        {"post", [&](QByteArray& r) { return base.HttpsPost(s, "/p", {}, "b", r); }},
        {"patch", [&](QByteArray& r) { return base.HttpsPatch(s, "/p", {}, "b", r); }},
        {"put", [&](QByteArray& r) { return base.HttpsPut(s, "/p", {}, "b", r); }},
        {"update", [&](QByteArray& r) { return base.HttpsUpdate(s, "/p", {}, "b", r); }},
        {"delete", [&](QByteArray& r) { return base.HttpsDelete(s, "/p", {}, r); }},
    };
    // Lists, for each form, the statuses whose reply body reaches the caller. For any other status
    // the form still returns the status but leaves the response empty, so patch with 402 gives 402
    // and "".
    const QMap<QString, QList<int>> bodyRead = {
        {"post", {200, 201, 400, 401, 402, 403}},
        {"patch", {200, 201, 400, 401, 403}},
        {"put", {200, 201, 400, 401, 403, 409}},
        {"update", {200, 201, 400, 401, 402, 403, 404, 409, 500}},
        {"delete", {200, 201, 400, 401, 402, 403, 404, 409, 500}},
    };
    for (int status : {200, 201, 400, 401, 402, 403, 404, 409, 500}) {
        reply(status, "body of " + QByteArray::number(status));
        for (const auto& [name, form] : forms) {
            // "stale" shows that the form clears the response even when it does not read the body.
            QByteArray response = "stale";
            EXPECT_EQ(form(response), status) << name;
            const QByteArray expected = bodyRead[name].contains(status) ? "body of " + QByteArray::number(status) : "";
            EXPECT_EQ(response, expected) << name << " " << status;
        }
    }
}

TEST_F(TransportFixture, PortComesFromTheServerNameOrTheFormsDefault)
{
    QByteArray response;
    reply(200, "");
    base.HttpsPost(server.serverName(), "/p", {}, "", response);
    EXPECT_EQ(base.Port(), server.port());
    // Nothing listens on the default ports here: the attempt fails, the port stays recorded.
    EXPECT_TRUE(failure([&] { base.HttpsPost("127.0.0.1", "/p", {}, "", response); }).startsWith("HttpSendRequest Error 7 "));
    // Without a port in the name, HTTPS records 443 and plain HTTP records 80. Error 7 is the code
    // HttpError maps to "Couldn't connect to server".
    EXPECT_EQ(base.Port(), 443);
    EXPECT_TRUE(failure([&] { base.HttpPost("127.0.0.1", "/p", {}, "", response); }).startsWith("HttpSendRequest Error 7 "));
    EXPECT_EQ(base.Port(), 80);
}

TEST_F(TransportFixture, PlainHttpPostIgnoresUseSsl)
{
    // A second server without TLS answers the plain HttpPost, so the request goes to it and not to
    // the fixture's server.
    TestHttpsServer plain(TestHttpsServer::Tls::None);
    reply(200, "");
    PlannedReply r;
    r.status = 404;
    r.body = "missing";
    plain.plan(r);
    QByteArray response;
    EXPECT_EQ(base.HttpPost(plain.serverName(), "/form", {}, "a=1", response), 404);
    EXPECT_EQ(response, "missing");
    EXPECT_EQ(plain.lastRequest().method, "POST");
    EXPECT_EQ(plain.lastRequest().version, "HTTP/1.0");
}

TEST_F(TransportFixture, PlatformFailuresRaiseTheirMessages)
{
    QByteArray response;
    // Every send failure reads "HttpSendRequest Error <code> Description <text>", and the code is
    // captured for comparison.
    const QRegularExpression sendError("^HttpSendRequest Error (\\d+) Description .+$");

    TestHttpsServer stranger(TestHttpsServer::Tls::Stranger);
    const auto wrongCert = sendError.match(failure([&] { base.HttpsPost(stranger.serverName(), "/p", {}, "", response); }));
    ASSERT_TRUE(wrongCert.hasMatch());
    // Code 60 is expected for the stranger's certificate, and the failure comes before any request
    // is recorded.
    EXPECT_EQ(wrongCert.captured(1), "60");
    EXPECT_TRUE(stranger.requests().isEmpty());

    // Without the test CA the system store does not know the server either.
    base.setCaBundle(QString());
    EXPECT_TRUE(sendError.match(failure([&] { base.HttpsDelete(server.serverName(), "/p", {}, response); })).hasMatch());
    EXPECT_TRUE(server.requests().isEmpty());

    // The URL form of HttpsGet raises its own message, naming the URL, when it cannot connect.
    EXPECT_EQ(failure([&] { base.HttpsGet("https://127.0.0.1:1/x"); }), "Cannot open URL https://127.0.0.1:1/x");
}

TEST_F(TransportFixture, BodiesKeepEveryByteAndBrokenRepliesKeepWhatArrived)
{
    // Built with an explicit length so the two zero bytes are part of the body.
    const QByteArray binary("a\0b\0c", 5);
    reply(200, binary);
    QByteArray response;
    base.HttpsPost(server.serverName(), "/p", {}, "", response);
    EXPECT_EQ(response, binary);
    EXPECT_EQ(base.HttpsGet(server.url("/g")), binary);

    // A reply cut short ends the reading of the in-memory forms quietly.
    reply(200, QByteArray(4000, 'x'), PlannedReply::ResetMidBody);
    EXPECT_EQ(base.HttpsPost(server.serverName(), "/p", {}, "", response), 200);
    // The status is still 200 and nothing is raised; the response holds the 2000 bytes that
    // arrived before the reset.
    EXPECT_EQ(response, QByteArray(2000, 'x'));
}

TEST_F(TransportFixture, PostIntoFileReplacesTheTargetOnlyWithAWholeSuccessReply)
{
    const QString target = file("target.bin", "previous");
    QByteArray body(5000, '\0');
    // Byte i is i*7 truncated to a char, so a misplaced block would not match.
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);

    reply(200, body);
    EXPECT_EQ(base.HttpsPost(server.serverName(), "/2/files/download", target, {}, ""), 200);
    EXPECT_EQ(read(target), body);
    // The file form reports every 1025 bytes and then the final count, giving 1025, 2050, 3075,
    // 4100, 5000, each with the total 5000.
    EXPECT_EQ(positions, QList<int64_t>({1025, 2050, 3075, 4100, 5000}));
    EXPECT_EQ(totals, QList<int64_t>(5, 5000));
    EXPECT_EQ(progressNames.first(), target);
    // Only the target is left, with no temporary file beside it.
    EXPECT_EQ(folder(), QStringList({"target.bin"}));

    // An error reply is returned but never becomes the file.
    for (int status : {409, 401}) {
        reply(status, "{\"error\": \"path/not_found\"}");
        EXPECT_EQ(base.HttpsPost(server.serverName(), "/2/files/download", target, {}, ""), status);
        EXPECT_EQ(read(target), body);
    }

    // A reply cut short raises and leaves the target as it was.
    reply(200, QByteArray(100000, 'y'), PlannedReply::ResetMidBody);
    // The reset raises error 18 from the reading step rather than a send error.
    EXPECT_TRUE(failure([&] { base.HttpsPost(server.serverName(), "/d", target, {}, ""); }).startsWith("InternetReadFile Error 18 "));
    EXPECT_EQ(read(target), body);
    EXPECT_EQ(folder(), QStringList({"target.bin"}));

    // A target that cannot be written fails before anything is sent.
    server.clear();
    EXPECT_TRUE(failure([&] { base.HttpsPost(server.serverName(), "/d", dir.filePath("no/such/f"), {}, ""); })
                    .startsWith("Cannot create file"));
    // The request list was cleared first, so an empty list shows that this call sent nothing.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TransportFixture, StalledDownloadIsGivenUpWithoutAPartialFile)
{
    const QString target = dir.filePath("stalled.bin");
    // The server stops partway through the body, so only the stall timeout set in SetUp ends the
    // read.
    reply(200, QByteArray(50000, 'z'), PlannedReply::StallMidBody);
    const QString message = failure([&] { base.HttpsGet(server.url("/big"), target, 0); });
    server.releaseStall();
    EXPECT_TRUE(message.startsWith("InternetReadFile Error 28 ")) << message.toStdString();
    EXPECT_TRUE(folder().isEmpty());
}

TEST_F(TransportFixture, GetReportsEveryBlockAndTheClosingRead)
{
    reply(200, QByteArray(2500, 'g'));
    EXPECT_EQ(base.HttpsGet(server.url("/g")).size(), 2500);
    // The GET form reports every 1023 bytes, then the remainder, then once more for the closing
    // read: 1023, 2046, 2500, 2500.
    EXPECT_EQ(positions, QList<int64_t>({1023, 2046, 2500, 2500}));
    EXPECT_EQ(totals, QList<int64_t>(4, 2500));
    EXPECT_EQ(progressNames.first(), server.url("/g"));

    // Without Content-Length every report says 0, and the last one has the final count.
    positions.clear();
    totals.clear();
    reply(200, QByteArray(1500, 'n'), PlannedReply::NoLength);
    EXPECT_EQ(base.HttpsGet(server.url("/n")).size(), 1500);
    // Compares with a list of zeros of the same length, so every total must be 0 however many
    // reports there were.
    EXPECT_EQ(totals, QList<int64_t>(totals.size(), 0));
    EXPECT_EQ(positions.last(), 1500);

    // Empty body: only the closing read.
    positions.clear();
    reply(200, "");
    EXPECT_TRUE(base.HttpsGet(server.url("/e")).isEmpty());
    EXPECT_EQ(positions, QList<int64_t>({0}));
}

TEST_F(TransportFixture, GetIntoFileUsesTheExpectedSizeAndRefusesErrorReplies)
{
    const QString target = dir.filePath("drive.bin");
    reply(200, QByteArray(3000, 'd'));
    // Given an expected size, the file form returns an empty result and reports 9999 as the total,
    // although 3000 bytes arrive.
    EXPECT_TRUE(base.HttpsGet(server.url("/f?alt=media"), target, 9999).isEmpty());
    EXPECT_EQ(read(target), QByteArray(3000, 'd'));
    EXPECT_EQ(totals.first(), 9999);
    // This overload sends no Authorization header; the overload with headers in the next call
    // passes it through.
    EXPECT_EQ(server.lastRequest().headerCount("Authorization"), 0);

    base.HttpsGet(server.url("/f"), headers({{"Authorization", "Bearer x"}}), target, 0);
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer x");

    reply(401, "{\"error\": \"expired\"}");
    // A 401 reply raises "Cannot download" and leaves the earlier file in place, with no temporary
    // file beside it.
    EXPECT_TRUE(failure([&] { base.HttpsGet(server.url("/f"), target, 0); }).startsWith("Cannot download"));
    EXPECT_EQ(read(target), QByteArray(3000, 'd'));
    EXPECT_EQ(folder(), QStringList({"drive.bin"}));
}

TEST_F(TransportFixture, StreamFormsWriteAtTheCurrentPosition)
{
    reply(200, "0123456789");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("head:");
    // Writing starts at position 5, after "head:", and 15 is those 5 bytes plus the 10 received.
    EXPECT_EQ(base.HttpsGet(server.url("/s"), &buffer, TCoreCloudHeaders()), 15);
    EXPECT_EQ(buffer.data(), "head:0123456789");

    QBuffer post;
    post.open(QIODevice::ReadWrite);
    EXPECT_EQ(base.HttpsPost(server.serverName(), "/s", &post, {}, "x"), 200);
    EXPECT_EQ(post.data(), "0123456789");
    // The stream POST form reports progress under an empty name.
    EXPECT_TRUE(progressNames.last().isEmpty());

    QBuffer memory;
    memory.open(QIODevice::ReadWrite);
    // The explicit int64_t selects the overload that takes a size rather than headers; it returns
    // an empty result and writes into the stream.
    EXPECT_TRUE(base.HttpsGet(server.url("/s"), &memory, int64_t(0)).isEmpty());
    EXPECT_EQ(memory.data(), "0123456789");
}

TEST_F(TransportFixture, JsonIsFetchedAcrossLinesAndTabs)
{
    reply(200, "{\n\t\"name\": \"Ann\",\n\t\"n\": 2\n}\n");
    EXPECT_EQ(base.GetJSONValue(server.url("/about"), "name"), "Ann");
    const TJSONObjectPtr object = base.GetJSONObject(server.url("/about"));
    ASSERT_TRUE(object);
    EXPECT_EQ(TCloudBase::GetJSONProp(object->Root(), "n"), "2");
    reply(200, "not json");
    // Unparsable text yields a null object and an empty value, not an exception.
    EXPECT_FALSE(base.GetJSONObject(server.url("/about")));
    EXPECT_TRUE(base.GetJSONValue(server.url("/about"), "name").isEmpty());
}

TEST_F(TransportFixture, RequestStartedFromAProgressReportRunsOnItsOwnHandle)
{
    reply(200, QByteArray(3000, 'o'));
    QByteArray inner;
    bool nested = false;
    // The callback starts a second request on the same base from inside the first. nested stops
    // the inner request's own reports from starting yet another request.
    base.SetOnDownloadProgress([&](QObject*, const QString&, int64_t, int64_t) {
        if (!nested) {
            nested = true;
            inner = base.HttpsGet(server.url("/inner"));
        }
    });
    EXPECT_EQ(base.HttpsGet(server.url("/outer")).size(), 3000);
    // Both requests complete in full, so the inner request did not disturb the outer transfer.
    EXPECT_EQ(inner.size(), 3000);
}

TEST(TransportHelpers, AddressesSplitIntoServerResourceAndPort)
{
    struct Case {
        QString url, server, resource;
    };
    // The cases check that the server part keeps any port and that the scheme is optional. A bare
    // name serves as both server and resource, and user info before '@' is dropped while an '@' in
    // the path stays.
    const Case cases[] = {
        {"https://h:8443/a/b", "h:8443", "/a/b"},
        {"https://h/p?q=1", "h", "/p?q=1"},
        {"h/a", "h", "/a"},
        {"h", "h", "h"},
        {"https://user:pw@h:1/x@y", "h:1", "/x@y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TCloudBase::ExtractServer(c.url), c.server) << c.url.toStdString();
        EXPECT_EQ(TCloudBase::RemoveServer(c.url), c.resource) << c.url.toStdString();
    }
    EXPECT_EQ(TCloudBase::ExtractPortNumber("h:8443"), 8443);
    // No port, or a port that is not a number, gives 0.
    EXPECT_EQ(TCloudBase::ExtractPortNumber("h"), 0);
    EXPECT_EQ(TCloudBase::ExtractPortNumber("h:x"), 0);
}

TEST(TransportHelpers, TextHelpers)
{
    // Keeps the outermost braces and what lies between them, and drops the text around them.
    EXPECT_EQ(TCloudBase::TrimToJSONObject("xx{\"a\":{}}yy"), "{\"a\":{}}");
    EXPECT_EQ(TCloudBase::TrimToJSONObject("no braces"), "n");
    EXPECT_EQ(TCloudBase::TrimToJSONObject(""), "");
    // Each header becomes "Name: value" plus CRLF, keeping the space when the value is empty; no
    // headers give empty text.
    EXPECT_EQ(TCloudBase::HeadersToText({{"A", "1"}, {"B", ""}}), "A: 1\r\nB: \r\n");
    EXPECT_TRUE(TCloudBase::HeadersToText({}).isEmpty());
    EXPECT_EQ(TCloudBase::HttpError(7), "Couldn't connect to server");
    EXPECT_TRUE(TCloudBase::HttpError(99999).isEmpty());
}
