// Listing pages and cursors, on a folder filled at start.
#include "SandboxClient.h"

#include <gtest/gtest.h>

#include <set>

TEST(ListingTest, CursorsWalkEveryPageOnceAndRefuseWhatIsNoFolder)
{
    // --populate "/Many:7" fills /Many with seven files at start, and --page-size 3 caps each page
    // at three entries.
    SandboxProcess sandbox({"--populate", "/Many:7", "--page-size", "3"});
    ASSERT_TRUE(sandbox.isRunning()) << sandbox.errorText().toStdString();
    SandboxClient api(sandbox);
    // Adding Deep/x.txt gives /Many eight direct entries. At three per page that takes three
    // pages: 3 + 3 + 2.
    ASSERT_EQ(api.upload(R"({"path": "/Many/Deep/x.txt"})", "x")->status, 200);

    std::set<std::string> seen;
    int pages = 0;
    // The lowercase "/many" finds the folder. The loop follows cursors until has_more is false,
    // and a path seen twice fails the set insert, which catches a page repeated through a cursor.
    auto page = SandboxClient::json(api.rpc("files/list_folder", R"({"path": "/many"})"));
    while (true) {
        ++pages;
        for (const auto& entry : page["entries"].GetArray())
            EXPECT_TRUE(seen.insert(entry["path_display"].GetString()).second) << entry["path_display"].GetString();
        if (!page["has_more"].GetBool())
            break;
        page = SandboxClient::json(api.rpc("files/list_folder/continue",
                                           std::string(R"({"cursor": ")") + page["cursor"].GetString() + "\"}"));
    }
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(seen.size(), 8u); // seven files and the folder Deep, not its content
    EXPECT_TRUE(seen.count("/Many/file-000007.txt"));
    EXPECT_TRUE(seen.count("/Many/Deep"));

    // recursive: true reaches into Deep, whose only entry is x.txt.
    auto recursive = SandboxClient::json(api.rpc("files/list_folder", R"({"path": "/Many/deep", "recursive": true})"));
    EXPECT_STREQ(recursive["entries"][0]["path_display"].GetString(), "/Many/Deep/x.txt");

    auto ofFile = api.rpc("files/list_folder", R"({"path": "/Many/file-000001.txt"})");
    EXPECT_EQ(ofFile->status, 409);
    EXPECT_STREQ(SandboxClient::json(ofFile)["error_summary"].GetString(), "path/not_folder/...");
    // A cursor the sandbox never issued is bad input (400), unlike a path that is no folder (409).
    EXPECT_EQ(api.rpc("files/list_folder/continue", R"({"cursor": "garbage"})")->status, 400);
    EXPECT_EQ(api.rpc("files/list_folder", R"({"path": "/"})")->status, 400); // the root is ""
}
