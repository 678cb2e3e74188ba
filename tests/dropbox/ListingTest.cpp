/*
 * Tests listing, tree building, search and account queries against a sandbox that returns two
 * entries per page, so most listings need list_folder followed by list_folder/continue with a
 * cursor. populate puts three files at the root, one file in A and three in A/B, then clears the
 * log. namesOf gathers names as a set because page order is not checked. Tests check which
 * collection each call fills and the order of requests sent: the shared DDrive, a folder's child
 * collection, or an accumulating search result.
 */
#include "DropBoxFixture.h"

#include "platform/Exception.h"

#include <QSet>

namespace {

// Pages of two entries, so that every listing of a few files needs cursors.
class DropBoxListing : public DropBoxFixture {
protected:
    QStringList sandboxArguments() const override { return {"--page-size", "2"}; }

    void populate()
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            ASSERT_TRUE(put("/", name, name));
        ASSERT_TRUE(put("/A", "a1.txt", "1"));
        ASSERT_TRUE(put("/A/B", "deep.txt", "deep"));
        ASSERT_TRUE(put("/A/B", "deep2.txt", "deep"));
        ASSERT_TRUE(put("/A/B", "deep3.txt", "deep"));
        takeRequests();
    }
};

QSet<QString> namesOf(const TCloudItems* Items)
{
    QSet<QString> names;
    for (int i = 0; Items && i < Items->Count(); ++i)
        names << Items->Items(i)->FileName();
    return names;
}

using DropBoxAccount = DropBoxFixture;

} // namespace

TEST_F(DropBoxListing, FlatListingFollowsTheCursorThroughEveryPage)
{
    populate();
    // Four root entries take two requests, a first page of two and one continuation. The root is
    // sent as the empty path "".
    TCloudItems* root = box->GetFolderList(nullptr);
    ASSERT_TRUE(root);
    EXPECT_EQ(namesOf(root), (QSet<QString>{"a.txt", "b.txt", "c.txt", "A"}));
    const QList<ReceivedRequest> sent = takeRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].path, "/2/files/list_folder");
    EXPECT_EQ(sent[0].body, R"({"path": "","recursive": false,"include_media_info": false,"include_deleted": false,)"
                            R"("include_has_explicit_shared_members": false})");
    EXPECT_EQ(sent[1].path, "/2/files/list_folder/continue");
    EXPECT_TRUE(sent[1].body.startsWith(R"({"cursor": ")"));
    for (int i = 0; i < root->Count(); ++i)
        EXPECT_TRUE(static_cast<TDropBoxItem*>(root->Items(i))->Path().startsWith('/'));

    // The next listing replaces the last one; a folder item lists its own level.
    TDropBoxItem* a = nullptr;
    for (int i = 0; i < root->Count(); ++i) {
        if (root->Items(i)->FileName() == "A")
            a = static_cast<TDropBoxItem*>(root->Items(i));
    }
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ItemType(), ciFolder);
    // Assign does not copy the path, so it is set separately for the listing.
    TDropBoxItem folderA;
    folderA.Assign(a);
    folderA.SetPath(a->Path());
    TCloudItems* level = box->GetFolderList(&folderA);
    // The folder listing refills and returns the same collection that held the root listing.
    ASSERT_EQ(level, root);
    EXPECT_EQ(namesOf(level), (QSet<QString>{"a1.txt", "B"}));

    // An empty folder gives nothing; a folder item without a path is refused.
    ASSERT_TRUE(box->CreateFolder(nullptr, "Empty"));
    // An empty folder gives null; a folder item with no path throws.
    EXPECT_EQ(box->GetFolderList(box->GetFolderInfo("/Empty")), nullptr);
    TDropBoxItem pathless;
    EXPECT_THROW(box->GetFolderList(&pathless), Exception);
}

TEST_F(DropBoxListing, HierarchicalListingFillsTheTree)
{
    populate();
    // Listing the root hierarchically fills DDrive and returns it.
    TCloudItems* root = box->GetFolderListHierarchical(nullptr, false);
    ASSERT_EQ(root, box->DDrive());
    EXPECT_EQ(root->Count(), 4);
    TCloudItem* a = nullptr;
    for (int i = 0; i < root->Count(); ++i) {
        if (root->Items(i)->FileName() == "A")
            a = root->Items(i);
    }
    ASSERT_TRUE(a);

    // A sub-folder's children are appended on every listing, never emptied.
    TCloudItems* children = box->GetFolderListHierarchical(a, false);
    ASSERT_TRUE(children);
    EXPECT_EQ(children, a->Folder());
    EXPECT_EQ(children->Folder(), a);
    EXPECT_EQ(children->Count(), 2);
    // A second listing of A adds its two entries again, taking the count from 2 to 4.
    box->GetFolderListHierarchical(a, false);
    EXPECT_EQ(children->Count(), 4);
    TCloudItem* b = nullptr;
    for (int i = 0; i < children->Count(); ++i) {
        if (children->Items(i)->FileName() == "B")
            b = children->Items(i);
    }
    ASSERT_TRUE(b);
    TCloudItems* deep = box->GetFolderListHierarchical(b, false);
    ASSERT_TRUE(deep);
    EXPECT_EQ(static_cast<TDropBoxItem*>(deep->Items(0))->FullPath(), "A/B/" + deep->Items(0)->FileName());

    // As the root folder, the folder's entries replace the root listing, which
    // held the folder item itself.
    EXPECT_EQ(box->GetFolderListHierarchical(a, true), box->DDrive());
    EXPECT_EQ(namesOf(box->DDrive()), (QSet<QString>{"a1.txt", "B"}));
}

TEST_F(DropBoxListing, DriveInfoFetchesTheWholeTreeDepthFirst)
{
    populate();
    box->GetDriveInfo();
    TDropBoxItems* drive = box->DDrive();
    EXPECT_EQ(namesOf(drive), (QSet<QString>{"a.txt", "b.txt", "c.txt", "A"}));
    TDropBoxItem* a = nullptr;
    for (int i = 0; i < drive->Count(); ++i) {
        if (drive->Items(i)->FileName() == "A")
            a = drive->Items(i);
    }
    ASSERT_TRUE(a && a->Folder());
    EXPECT_EQ(namesOf(a->Folder()), (QSet<QString>{"a1.txt", "B"}));
    TDropBoxItem* b = nullptr;
    for (int i = 0; i < a->Folder()->Count(); ++i) {
        if (a->Folder()->Items(i)->FileName() == "B")
            b = static_cast<TDropBoxItem*>(a->Folder()->Items(i));
    }
    ASSERT_TRUE(b && b->Folder());
    EXPECT_EQ(namesOf(b->Folder()), (QSet<QString>{"deep.txt", "deep2.txt", "deep3.txt"}));
    EXPECT_EQ(static_cast<TDropBoxItem*>(b->Folder()->Items(0))->FullPath(), "A/B/" + b->Folder()->Items(0)->FileName());

    // Each level's next page comes after the subtrees of the page before it.
    QStringList order;
    for (const ReceivedRequest& r : takeRequests())
        order << (r.path.endsWith("continue") ? QStringLiteral("more") : QString::fromUtf8(r.body).section('"', 3, 3));
    // Root, A and A/B each get their first page in turn. A/B's third file then needs a
    // continuation, and the root's continuation comes last. A fits in one page and needs none.
    EXPECT_EQ(order, (QStringList{"", "/A", "/A/B", "more", "more"}));

    // Listing again starts from an empty drive.
    box->GetDriveInfo();
    EXPECT_EQ(box->DDrive()->Count(), 4);
    // An unknown path and an empty path both give no folder.
    EXPECT_FALSE(box->GetFolderInfo("/nowhere", box->DDrive()));
    EXPECT_FALSE(box->GetFolderInfo("", nullptr));
}

TEST_F(DropBoxListing, SearchAccumulatesMatches)
{
    ASSERT_TRUE(put("/Docs", "invoice-1.pdf", "1"));
    ASSERT_TRUE(put("/Docs", "Invoice-2.pdf", "2"));
    ASSERT_TRUE(put("/Other", "invoice-3.pdf", "3"));
    ASSERT_TRUE(put("/Other", "año.txt", "4"));
    takeRequests();

    // "Invoice-2.pdf" matches "inv", so matching ignores case. The folder "Docs" is sent as
    // "/Docs", with max_results 100.
    TCloudItems* results = box->Search("Docs", "inv");
    ASSERT_TRUE(results);
    EXPECT_EQ(namesOf(results), (QSet<QString>{"invoice-1.pdf", "Invoice-2.pdf"}));
    const QList<ReceivedRequest> sent = takeRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, "/2/files/search_v2");
    EXPECT_EQ(sent[0].body,
              R"({"query": "inv", "options": {"path": "/Docs", "max_results": 100, "filename_only": true}})");

    // A second search adds its matches after the first ones.
    TDropBoxItem other;
    other.SetPath("/Other");
    // The second search appends to the same results collection, so its single match becomes the
    // third item.
    EXPECT_EQ(box->SearchList("año", true, &other), results);
    EXPECT_EQ(results->Count(), 3);
    EXPECT_EQ(static_cast<TDropBoxItem*>(results->Items(2))->Path(), "/Other/año.txt");

    // The whole account: no path member.
    EXPECT_EQ(box->SearchList("invoice-3", false, nullptr), results);
    EXPECT_EQ(results->Count(), 4);
    EXPECT_EQ(takeRequests().last().body,
              R"({"query": "invoice-3", "options": {"max_results": 100, "filename_only": true}})");
}

TEST_F(DropBoxAccount, AccountInfoReadsNameAndSpace)
{
    // The 1000-byte file makes the used space at least 1000, below the total quota.
    ASSERT_TRUE(put("/", "space.bin", QByteArray(1000, 'x')));
    takeRequests();
    box->GetAccountInfo();
    const TDropBoxInfo* info = box->Info();
    EXPECT_FALSE(info->UserName().isEmpty());
    EXPECT_FALSE(info->UID().isEmpty());
    EXPECT_GE(info->QuotaNormal(), 1000);
    EXPECT_GT(info->Quota(), info->QuotaNormal());
    const QList<ReceivedRequest> sent = takeRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].path, "/2/users/get_current_account");
    EXPECT_EQ(sent[1].path, "/2/users/get_space_usage");
    for (const ReceivedRequest& r : sent) {
        // Both account requests carry no body and no Content-Type header, only the Authorization
        // header.
        EXPECT_TRUE(r.body.isEmpty());
        EXPECT_TRUE(r.header("Content-Type").isNull());
        EXPECT_EQ(r.header("Authorization"), "Bearer orv-sandbox-token");
    }

    // A failed query leaves what was read before.
    TDropBoxInfo before;
    // Copies the values read so far, for comparison after the failing query.
    before.Assign(info);
    box->SetToken_Access("wrong-token");
    box->GetAccountInfo();
    EXPECT_EQ(box->Info()->UserName(), before.UserName());
    EXPECT_EQ(box->Info()->QuotaNormal(), before.QuotaNormal());
}
