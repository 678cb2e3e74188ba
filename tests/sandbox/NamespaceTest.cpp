// What a client can tell about the sandbox's namespace: letter case, ids and
// revs, write modes, folder deletes, content hashes and links.
#include "SandboxClient.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QFile>

namespace {

// Returns "" when the value is not an object or the member is missing or not a string. A failed
// request then shows up as a mismatch instead of a crash.
std::string member(const rapidjson::Value& object, const char* name)
{
    return object.IsObject() && object.HasMember(name) && object[name].IsString() ? object[name].GetString() : "";
}

// Returns the raw 32-byte SHA-256 digest as a binary string, not hex. size receives the number of
// bytes EVP_Digest wrote.
std::string sha256(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), size);
}

// Produces lowercase hex with two digits per byte, high nibble first; for example, byte 0xA5
// becomes "a5".
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A fresh sandbox per test keeps the ids, revs and links of one test from reaching another.
class NamespaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sandbox.isRunning()) << sandbox.errorText().toStdString(); }

    SandboxProcess sandbox;
    SandboxClient api{sandbox};
};

} // namespace

TEST_F(NamespaceTest, PathsAreCaseInsensitiveAndKeepTheCaseOfCreation)
{
    // The folder keeps the case it was created with, and later paths in any case resolve to it.
    auto folder = api.rpc("files/create_folder", R"({"path": "/Docs","autorename": false})");
    ASSERT_EQ(folder->status, 200);
    EXPECT_EQ(member(SandboxClient::json(folder), "path_display"), "/Docs");

    // Uploading under "/docs" lands in the existing "/Docs". So path_display takes the folder's
    // stored case and the file name's given case.
    auto file = api.upload(R"({"path": "/docs/Report.TXT", "mode": "add", "autorename": true})", "hello");
    ASSERT_EQ(file->status, 200) << file->body;
    auto stored = SandboxClient::json(file);
    EXPECT_EQ(member(stored, "path_display"), "/Docs/Report.TXT");

    auto found = api.rpc("files/get_metadata", R"({"path": "/DOCS/report.txt"})");
    ASSERT_EQ(found->status, 200);
    auto metadata = SandboxClient::json(found);
    EXPECT_EQ(member(metadata, ".tag"), "file");
    EXPECT_EQ(member(metadata, "id"), member(stored, "id"));
    // path_lower is the case-folded form, while path_display keeps the stored case.
    EXPECT_EQ(member(metadata, "path_lower"), "/docs/report.txt");
    EXPECT_EQ(member(metadata, "path_display"), "/Docs/Report.TXT");

    // Letters beyond ASCII fold too.
    ASSERT_EQ(api.upload(R"({"path": "/Docs/\u00d1and\u00fa.txt"})", "bird")->status, 200);
    auto bird = api.rpc("files/get_metadata", R"({"path": "/docs/ñANDÚ.TXT"})");
    ASSERT_EQ(bird->status, 200) << bird->body;
    EXPECT_EQ(member(SandboxClient::json(bird), "path_display"), "/Docs/Ñandú.txt");

    // The file is stored on disk under filesDir with its display case.
    QFile onDisk(sandbox.filesDir() + "/Docs/Report.TXT");
    ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly));
    EXPECT_EQ(onDisk.readAll(), "hello");
}

TEST_F(NamespaceTest, WriteModesRenameRefuseOrReplace)
{
    // This is the baseline file whose id and rev the cases compare against. Each case runs on the
    // state left by the one before it.
    auto first = SandboxClient::json(api.upload(R"({"path": "/a.txt", "mode": "add", "autorename": false})", "one"));
    const std::string id = member(first, "id");
    const std::string rev = member(first, "rev");

    struct Case {
        const char* what;
        std::string arg;
        std::string content;
        int status;
        std::string path;  // path_display of the reply, or the error_summary's start for 409
        bool sameId;
        bool sameRev;
    };
    // "/A.txt" collides with /a.txt regardless of case, so add with autorename gives "/A (1).txt".
    // Adding the identical content "one" again is no conflict and keeps the id and rev. An update
    // with a rev that is not current is refused. Overwrite keeps the id but gives a new rev, and
    // path_display stays "/a.txt" even though the request said "/a.TXT".
    const Case cases[] = {
        {"add renames on conflict", R"({"path": "/A.txt", "mode": "add", "autorename": true})", "two", 200,
         "/A (1).txt", false, false},
        {"add without autorename refuses", R"({"path": "/a.txt", "mode": "add", "autorename": false})", "two", 409,
         "path/conflict/file/", false, false},
        {"the same content again is no conflict", R"({"path": "/a.txt", "mode": "add", "autorename": false})", "one",
         200, "/a.txt", true, true},
        {"update with a stale rev refuses", R"({"path": "/a.txt", "mode": {".tag": "update", "update": "0123456789"}})",
         "two", 409, "path/conflict/file/", false, false},
        {"overwrite keeps the id, changes the rev", R"({"path": "/a.TXT", "mode": "overwrite", "autorename": false})",
         "three", 200, "/a.txt", true, false},
    };
    for (const auto& c : cases) {
        auto result = api.upload(c.arg, c.content);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what << ": " << result->body;
        auto reply = SandboxClient::json(result);
        if (c.status == 409) {
            // For a 409 only the start of error_summary is compared, since rfind at 0 is a prefix
            // test.
            EXPECT_EQ(member(reply, "error_summary").rfind(c.path, 0), 0u) << c.what << ": " << result->body;
            continue;
        }
        EXPECT_EQ(member(reply, "path_display"), c.path) << c.what;
        EXPECT_EQ(member(reply, "id") == id, c.sameId) << c.what;
        EXPECT_EQ(member(reply, "rev") == rev, c.sameRev) << c.what;
    }
    auto download = api.download(R"({"path": "/a.txt"})");
    EXPECT_EQ(download->body, "three");
}

TEST_F(NamespaceTest, DeletingAFolderRemovesItsContent)
{
    ASSERT_EQ(api.upload(R"({"path": "/F/sub/x.txt"})", "x")->status, 200);
    ASSERT_EQ(api.upload(R"({"path": "/F b.txt"})", "keep")->status, 200); // sorts between /f and /f/...

    // Deleting through the lowercase "/f" removes the folder and everything under it, and the
    // reply names the folder in its stored case. The sibling "/F b.txt", whose name shares the
    // prefix, must survive.
    auto deleted = api.rpc("files/delete", R"({"path": "/f"})");
    ASSERT_EQ(deleted->status, 200);
    EXPECT_EQ(member(SandboxClient::json(deleted), "path_display"), "/F");
    EXPECT_EQ(member(SandboxClient::json(deleted), ".tag"), "folder");

    auto gone = api.rpc("files/get_metadata", R"({"path": "/F/sub/x.txt"})");
    EXPECT_EQ(gone->status, 409);
    EXPECT_EQ(member(SandboxClient::json(gone), "error_summary"), "path/not_found/...");
    EXPECT_FALSE(QFile::exists(sandbox.filesDir() + "/F"));
    EXPECT_EQ(api.rpc("files/get_metadata", R"({"path": "/f b.txt"})")->status, 200);

    // delete_v2 reports the missing path as path_lookup/not_found, where get_metadata says
    // path/not_found.
    auto again = api.rpc("files/delete_v2", R"({"path": "/F"})");
    EXPECT_EQ(again->status, 409);
    EXPECT_EQ(member(SandboxClient::json(again), "error_summary"), "path_lookup/not_found/...");
}

TEST_F(NamespaceTest, ContentHashIsTheHashOfTheBlockHashes)
{
    // The content is one full 4 MiB block plus 3 bytes, and the 'y' is the first byte of the
    // second block. The expected hash is the hex of SHA-256 over the two raw block digests joined
    // together.
    const std::size_t block = 4 * 1024 * 1024;
    std::string content(block + 3, 'x');
    content[block] = 'y';
    auto upload = api.upload(R"({"path": "/big.bin"})", content);
    ASSERT_EQ(upload->status, 200);
    std::string expected = hex(sha256(sha256(content.substr(0, block)) + sha256(content.substr(block))));
    EXPECT_EQ(member(SandboxClient::json(upload), "content_hash"), expected);

    auto empty = api.upload(R"({"path": "/empty.bin"})", "");
    ASSERT_EQ(empty->status, 200);
    // An empty file has no blocks, so its hash is SHA-256 of an empty join, which is
    // hex(sha256("")).
    EXPECT_EQ(member(SandboxClient::json(empty), "content_hash"), hex(sha256("")));

    auto download = api.download(R"({"path": "/BIG.bin"})");
    ASSERT_EQ(download->status, 200);
    EXPECT_TRUE(download->body == content);
    rapidjson::Document result;
    // A download reply carries the file's metadata as JSON in the Dropbox-API-Result header,
    // including the same content hash.
    result.Parse(download->get_header_value("Dropbox-API-Result").c_str());
    EXPECT_EQ(member(result, "content_hash"), expected);
}

TEST_F(NamespaceTest, LinksServeTheFileAndDieWithIt)
{
    ASSERT_EQ(api.upload(R"({"path": "/Año 1.txt"})", "link me")->status, 400); // raw non-ASCII in a header
    ASSERT_EQ(api.upload(R"({"path": "/A\u00f1o 1.txt"})", "link me")->status, 200);

    // The lowercase "año" finds the file stored as "Año 1.txt".
    auto temporary = api.rpc("files/get_temporary_link", R"({"path": "/año 1.txt"})");
    ASSERT_EQ(temporary->status, 200);
    std::string link = member(SandboxClient::json(temporary), "link");
    // The temporary link starts with the sandbox's own base URL, so pathOf strips the scheme and
    // host and this client fetches it.
    EXPECT_EQ(link.rfind(sandbox.baseUrl().toStdString(), 0), 0u);
    EXPECT_EQ(api.get(SandboxClient::pathOf(link))->body, "link me");

    EXPECT_EQ(SandboxClient::json(api.rpc("sharing/list_shared_links", R"({"path": "/Año 1.txt"})"))["links"].Size(), 0u);
    auto shared = api.rpc("sharing/create_shared_link_with_settings", R"({"path": "/Año 1.txt"})");
    ASSERT_EQ(shared->status, 200);
    std::string url = member(SandboxClient::json(shared), "url");
    EXPECT_EQ(api.get(SandboxClient::pathOf(url))->body, "link me");
    // A second create for a file that already has a shared link is refused with 409.
    auto twice = api.rpc("sharing/create_shared_link_with_settings", R"({"path": "/Año 1.txt"})");
    EXPECT_EQ(twice->status, 409);
    EXPECT_EQ(member(SandboxClient::json(twice), "error_summary"), "shared_link_already_exists/metadata/...");

    ASSERT_EQ(api.rpc("files/delete_v2", R"({"path": "/Año 1.txt"})")->status, 200);
    // After the delete, listing all links ("{}") is empty, and both the shared URL and the
    // temporary link answer 404.
    EXPECT_EQ(SandboxClient::json(api.rpc("sharing/list_shared_links", "{}"))["links"].Size(), 0u);
    EXPECT_EQ(api.get(SandboxClient::pathOf(url))->status, 404);
    EXPECT_EQ(api.get(SandboxClient::pathOf(link))->status, 404);
}
