/*
 * Tests TCloudBase's upload forms on top of TransportFixture: HttpsPut with a folder and file name
 * or with a stream, and HttpsPost reading its body from a stream, followed by UploadBody on its
 * own. The THTTPCommand argument picks the verb, the headers and whether the body is multipart.
 * The fixture's progress lists show the block size each form reports in, and the recorded request
 * shows exactly what went out.
 */
#include "TransportFixture.h"

#include "cloud/core/UploadBody.h"
#include "platform/Exception.h"

#include <QBuffer>

TEST_F(TransportFixture, FileUploadReportsEach4096ByteBlock)
{
    struct Case {
        int size;
        QList<int64_t> positions;
    };
    // Upload progress comes every 4096 bytes plus a final partial block, so 10000 gives 4096,
    // 8192, 10000 and an empty file gives no report.
    const Case cases[] = {
        {0, {}},
        {4096, {4096}},
        {10000, {4096, 8192, 10000}},
    };
    reply(200, "{\"name\": \"f\"}");
    for (const Case& c : cases) {
        positions.clear();
        totals.clear();
        QByteArray content(c.size, '\0');
        for (int i = 0; i < c.size; ++i)
            content[i] = char(i % 251);
        const QString local = file("f.bin", content);
        // The folder plus the name locate the file, and hcPost sends it as POST over HTTP/1.1 with
        // its exact length.
        const QByteArray result = base.HttpsPut(server.url("/2/files/upload"), dir.path(), "f.bin",
                                                {{"Authorization", "Bearer t"}, {"Content-Type", "text/x"}}, "", hcPost);
        EXPECT_EQ(result, "{\"name\": \"f\"}");
        EXPECT_EQ(positions, c.positions) << c.size;
        EXPECT_EQ(totals, QList<int64_t>(c.positions.size(), c.size));
        // Checked only when there were reports, which the empty file has none of.
        if (!progressNames.isEmpty())
            EXPECT_EQ(progressNames.last(), local);
        const RecordedRequest r = server.lastRequest();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.version, "HTTP/1.1");
        EXPECT_EQ(r.body, content);
        EXPECT_EQ(r.header("Content-Length"), QByteArray::number(c.size));
        EXPECT_EQ(r.header("Authorization"), "Bearer t");
        // Add-or-replace: the command's content type wins over the caller's.
        EXPECT_EQ(r.headerCount("Content-Type"), 1);
        EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(r.header("Content-Transfer-Encoding"), "binary");
    }
}

TEST_F(TransportFixture, MultipartBodiesAreFramedAndDeclaredWhole)
{
    // Text placed between the opening boundary and the file's bytes; it carries its own part
    // headers and a further boundary.
    const QByteArray custom = "Content-Type: application/json\r\n\r\n{\"title\":\"t\"}\r\n--AaB03x\r\n\r\n";
    file("five.txt", "12345");
    reply(200, "{}");
    struct Case {
        THTTPCommand command;
        QByteArray method, contentType, body;
    };
    // Form-data bodies open with "--AaB03x" and CRLF, while related ones open with a bare CRLF.
    // Both then carry the custom text, the five file bytes and the closing "--AaB03x--" between
    // CRLFs.
    const Case cases[] = {
        {hcPutMultiPart, "PUT", "multipart/form-data; boundary=AaB03x", "--AaB03x\r\n" + custom + "12345\r\n--AaB03x--\r\n"},
        {hcPostMultiPart, "POST", "multipart/form-data; boundary=AaB03x", "--AaB03x\r\n" + custom + "12345\r\n--AaB03x--\r\n"},
        {hcPostMultiPartRelated, "POST", "multipart/related; boundary=AaB03x", "\r\n" + custom + "12345\r\n--AaB03x--\r\n"},
    };
    for (const Case& c : cases) {
        base.HttpsPut(server.url("/upload/drive/v2/files?uploadType=multipart"), dir.path(), "five.txt",
                      {{"X-Custom", "1"}}, custom, c.command);
        const RecordedRequest r = server.lastRequest();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.header("Content-Type"), c.contentType);
        EXPECT_EQ(r.header("X-Custom"), "1");
        // Content-Length covers the whole framed body, not just the file.
        EXPECT_EQ(r.header("Content-Length"), QByteArray::number(c.body.size()));
        // The test server parses form-data bodies itself and keeps only related ones raw.
        if (c.command == hcPostMultiPartRelated)
            EXPECT_EQ(r.body, c.body);
    }
    // The first request is the form-data PUT: 10 bytes of opening boundary, the custom text, 5
    // file bytes and 14 bytes of closing boundary.
    EXPECT_EQ(server.requests().first().header("Content-Length"), QByteArray::number(10 + custom.size() + 5 + 14));
}

TEST_F(TransportFixture, CommandsChooseVerbAndHeadersPerForm)
{
    file("c.txt", "abc");
    reply(200, "");
    const TCoreCloudHeaders custom = {{"X-Custom", "1"}};
    QBuffer stream;
    stream.setData("abc");
    stream.open(QIODevice::ReadOnly);

    // hcPutNoHeader sends PUT with text/plain and drops the caller's headers.
    base.HttpsPut(server.url("/x"), dir.path(), "c.txt", custom, "", hcPutNoHeader);
    EXPECT_EQ(server.lastRequest().method, "PUT");
    EXPECT_EQ(server.lastRequest().header("Content-Type"), "text/plain");
    EXPECT_EQ(server.lastRequest().headerCount("X-Custom"), 0);

    // From a file, hcPatch sends PATCH with binary transfer encoding.
    base.HttpsPut(server.url("/x"), dir.path(), "c.txt", custom, "", hcPatch);
    EXPECT_EQ(server.lastRequest().method, "PATCH");
    EXPECT_EQ(server.lastRequest().header("Content-Transfer-Encoding"), "binary");

    // The stream form sends PUT even when given hcPatch, drops the caller's headers and sends the
    // stream's bytes.
    base.HttpsPut(server.url("/x"), &stream, custom, "", hcPatch);
    EXPECT_EQ(server.lastRequest().method, "PUT");
    EXPECT_EQ(server.lastRequest().headerCount("X-Custom"), 0);
    EXPECT_EQ(server.lastRequest().body, "abc");

    // hcPutData keeps the caller's headers and adds no transfer encoding.
    base.HttpsPut(server.url("/x"), dir.path(), "c.txt", custom, "", hcPutData);
    EXPECT_EQ(server.lastRequest().header("X-Custom"), "1");
    EXPECT_EQ(server.lastRequest().headerCount("Content-Transfer-Encoding"), 0);
}

TEST_F(TransportFixture, LocalFileIsFoundFromFolderAndNameOrTheUrl)
{
    file("report.pdf", "pdf");
    reply(200, "ok");
    for (const QString& folder : {dir.path(), dir.path() + "/"}) {
        server.clear();
        EXPECT_EQ(base.HttpsPut(server.url("/up"), folder, "report.pdf", {}, "", hcPost), "ok");
        EXPECT_EQ(server.lastRequest().body, "pdf");
    }
    // With an empty name, the file name is taken from the URL's last segment.
    EXPECT_EQ(base.HttpsPut(server.url("/files/report.pdf"), dir.path(), "", {}, "", hcPut), "ok");
    EXPECT_EQ(server.lastRequest().body, "pdf");

    // A missing file: nothing is sent and nothing is reported.
    server.clear();
    QString headerText = "stale";
    EXPECT_TRUE(base.HttpsPut(server.url("/up"), dir.path(), "absent.pdf", {}, "", hcPost, headerText).isEmpty());
    EXPECT_TRUE(headerText.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    // A missing file is not a transport failure: LastError stays 0 and the header text is cleared.
    EXPECT_EQ(base.LastError(), 0);
}

TEST_F(TransportFixture, UploadHandsBackTheRawReplyHeadersAndRecordsFailures)
{
    file("h.txt", "h");
    PlannedReply r;
    r.status = 409;
    r.body = "{\"error_summary\": \"path/conflict\"}";
    r.headers = {{"X-Reply", "yes"}};
    server.plan(r);
    QString headerText;
    EXPECT_EQ(base.HttpsPut(server.url("/up"), dir.path(), "h.txt", {}, "", hcPost, headerText), r.body);
    // The header text is the raw reply head: the status line, each header line ending in CRLF, and
    // the closing blank line.
    EXPECT_TRUE(headerText.startsWith("HTTP/1.1 409 ")) << headerText.toStdString();
    EXPECT_TRUE(headerText.contains("X-Reply: yes\r\n"));
    EXPECT_TRUE(headerText.endsWith("\r\n\r\n"));

    // An unreachable server makes HttpsPut return empty instead of raising; the connect error
    // stays in LastError and the URL's port in Port.
    EXPECT_TRUE(base.HttpsPut("https://127.0.0.1:1/up", dir.path(), "h.txt", {}, "", hcPost).isEmpty());
    EXPECT_EQ(base.LastError(), 7);
    EXPECT_EQ(base.Port(), 1);
}

TEST_F(TransportFixture, StreamPutStartsAtTheCurrentPosition)
{
    QBuffer stream;
    stream.setData(QByteArray(5000, 's'));
    stream.open(QIODevice::ReadOnly);
    stream.seek(1000);
    reply(200, "done");
    // Only the 4000 bytes after position 1000 are sent, in one report, named after the URL's last
    // segment.
    EXPECT_EQ(base.HttpsPut(server.url("/a/b/name.bin"), &stream, {}, "", hcPut), "done");
    EXPECT_EQ(server.lastRequest().body, QByteArray(4000, 's'));
    EXPECT_EQ(positions, QList<int64_t>({4000}));
    EXPECT_EQ(progressNames.last(), "name.bin");
}

TEST_F(TransportFixture, StreamPostReports1024ByteBlocksAndTheClosingRead)
{
    QBuffer stream;
    stream.setData(QByteArray(2500, 'p'));
    stream.open(QIODevice::ReadOnly);
    // Although the stream sits at its end, all 2500 bytes are sent, so this form does not start at
    // the current position.
    stream.seek(2500);
    reply(201, "{\"id\": 3}");
    QByteArray response;
    EXPECT_EQ(base.HttpsPost("upload.bin", server.serverName(), "/p", {{"X-A", "1"}}, &stream, response, hcPost), 201);
    EXPECT_EQ(response, "{\"id\": 3}");
    EXPECT_EQ(server.lastRequest().body, QByteArray(2500, 'p'));
    EXPECT_EQ(server.lastRequest().header("Content-Length"), "2500");
    EXPECT_EQ(server.lastRequest().version, "HTTP/1.0");
    // Reports come every 1024 bytes, then the remainder, then once more for the closing read:
    // 1024, 2048, 2500, 2500.
    EXPECT_EQ(positions, QList<int64_t>({1024, 2048, 2500, 2500}));
    EXPECT_EQ(progressNames.first(), "upload.bin");

    // 402 is not among the statuses whose body this form reads.
    reply(402, "payment");
    stream.seek(0);
    EXPECT_EQ(base.HttpsPost("u", server.serverName(), "/p", {}, &stream, response, hcPatch), 402);
    EXPECT_TRUE(response.isEmpty());
    EXPECT_EQ(server.lastRequest().method, "PATCH");

    try {
        // Unlike HttpsPut, this form raises on a connect failure, with error 7 from the status
        // query, and it also records the error in LastError.
        base.HttpsPost("u", "127.0.0.1:1", "/p", {}, &stream, response, hcPost);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith("HttpQueryInfo Error 7 ")) << e.message().toStdString();
    }
    EXPECT_EQ(base.LastError(), 7);
}

TEST(UploadBody, SmallBuffersStillGetEveryByteInOrder)
{
    QByteArray content(10000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i % 253);
    QBuffer device(&content);
    device.open(QIODevice::ReadOnly);
    QList<int64_t> reports;
    // The device's 10000 bytes are framed by an opening and a closing text; progress counts only
    // the device's bytes, in steps of 4096.
    UploadBody body("<open>", "<data>", device, content.size(), "<close>", UploadBody::Blocks{4096, true, false},
                    [&](int64_t sent) { reports << sent; });
    QByteArray sent;
    // A 1000-byte buffer is smaller than a 4096-byte block, so each block takes several reads.
    char buffer[1000];
    for (int64_t n; (n = body.read(buffer, sizeof buffer)) > 0;)
        sent.append(buffer, qsizetype(n));
    EXPECT_EQ(sent, "<open><data>" + content + "<close>");
    // total() counts the framing texts as well as the data.
    EXPECT_EQ(body.total(), sent.size());
    EXPECT_EQ(reports, QList<int64_t>({4096, 8192, 10000}));
}
