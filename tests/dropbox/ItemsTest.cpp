/*
 * Tests the Dropbox component and its item types without a server. It covers default settings and
 * the file-limit range, and parsing of the service's date text into encoded date-times. It also
 * maps metadata JSON onto TDropBoxItem fields and builds FullPath by walking the owning
 * collections. json() parses a literal into the object pointer LoadMetadata reads.
 */
#include "cloud/core/CloudDates.h"
#include "cloud/dropbox/TDuvCustomDropBox.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

TJSONObjectPtr json(const char* Text)
{
    return TJSONDocument::ParseObject(QByteArray(Text));
}

} // namespace

TEST(DropBoxComponent, StartsWithItsSettings)
{
    TDuvCustomDropBox box;
    EXPECT_EQ(box.Version(), "2.0.1.0");
    EXPECT_EQ(box.LogFileName(), "TDuvCustomDropBox.LOG");
    EXPECT_EQ(box.App()->Service(), "Dropbox");
    EXPECT_EQ(box.App()->CallBackURL(), "http://127.0.0.1:8888");
    EXPECT_EQ(box.App()->CallBackPort(), 8888);
    EXPECT_TRUE(box.App()->DevURL().endsWith("/developers"));
    EXPECT_EQ(box.Mode(), dmRoot);
    EXPECT_EQ(box.Language(), dlDefault);
    EXPECT_EQ(box.UploadMode(), umAdd);
    EXPECT_EQ(box.DDrive()->Count(), 0);
    EXPECT_EQ(box.DDrive()->CloudStorage(), &box);

    // The file limit takes 1 to 25000 only.
    for (int value : {0, 25001, -5})
        box.SetFileLimit(value);
    EXPECT_EQ(box.FileLimit(), 10000);
    box.SetFileLimit(25000);
    EXPECT_EQ(box.FileLimit(), 25000);

    TDropBoxInfo info;
    info.SetUserName("Ana");
    info.SetCountry("ES");
    info.SetUID("dbid:1");
    info.SetQuota(10);
    info.SetQuotaShared(2);
    info.SetQuotaNormal(3);
    // Values set on a local info object are read back through the component's Info() after
    // SetInfo.
    box.SetInfo(&info);
    EXPECT_EQ(box.Info()->UserName(), "Ana");
    EXPECT_EQ(box.Info()->Country(), "ES");
    EXPECT_EQ(box.Info()->UID(), "dbid:1");
    EXPECT_EQ(box.Info()->Quota(), 10);
    EXPECT_EQ(box.Info()->QuotaShared(), 2);
    EXPECT_EQ(box.Info()->QuotaNormal(), 3);
}

TEST(DropBoxDate, ReadsTheServiceDateForm)
{
    struct Case {
        const char* text;
        int year, month, day, hour, minute, second;
    };
    const Case cases[] = {
        {"Sat, 21 Aug 2010 22:31:20 +0000", 2010, 8, 21, 22, 31, 20},
        {"Sat, 21 aug 2010 22:31:20 +0000", 2010, 1, 21, 22, 31, 20}, // month names are case-sensitive
        {"Mon, 1 Dec 2014 00:00:59 -0800", 2014, 12, 1, 0, 0, 59},     // the zone is ignored
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TDuvCustomDropBox::DropBoxDate(c.text),
                  EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, 0))
            << c.text;
    }
    // An empty text, day 32, hour 25 and free text each throw Exception.
    for (const char* invalid : {"", "Sat, 32 Aug 2010 22:31:20 +0000", "Sat, 21 Aug 2010 25:00:00 +0000", "garbage"})
        EXPECT_THROW(TDuvCustomDropBox::DropBoxDate(invalid), Exception) << invalid;
}

TEST(DropBoxItem, MapsMetadata)
{
    // The size is larger than 32 bits, so it checks 64-bit sizes. client_modified fills
    // CreationDate and server_modified fills ModifiedDate.
    const TJSONObjectPtr file = json(R"({".tag": "file", "name": "a.txt", "id": "id:1", "rev": "015f",
        "size": 1234567890123, "path_display": "/Docs/a.txt", "client_modified": "2020-01-30T19:07:35Z",
        "server_modified": "2020-01-31T08:00:00Z"})");
    TDropBoxItem item;
    item.LoadMetadata(*file);
    EXPECT_EQ(item.ItemType(), ciFile);
    EXPECT_EQ(item.FileName(), "a.txt");
    EXPECT_EQ(item.ID(), "id:1");
    EXPECT_EQ(item.Revision(), "015f");
    EXPECT_EQ(item.Size(), 1234567890123);
    EXPECT_EQ(item.Path(), "/Docs/a.txt");
    EXPECT_EQ(item.CreationDate(), EncodeDateTime(2020, 1, 30, 19, 7, 35, 0));
    EXPECT_EQ(item.ModifiedDate(), EncodeDateTime(2020, 1, 31, 8, 0, 0, 0));

    // A folder has no size, revision or dates: the dates keep what they held.
    item.LoadMetadata(*json(R"({".tag": "folder", "name": "Docs", "id": "id:2", "path_display": "/Docs"})"));
    EXPECT_EQ(item.ItemType(), ciFolder);
    EXPECT_EQ(item.Size(), 0);
    EXPECT_TRUE(item.Revision().isEmpty());
    EXPECT_EQ(item.CreationDate(), EncodeDateTime(2020, 1, 30, 19, 7, 35, 0));

    // A deleted entry is mapped as a file.
    item.LoadMetadata(*json(R"({".tag": "deleted", "name": "gone"})"));
    EXPECT_EQ(item.ItemType(), ciFile);
}

TEST(DropBoxItem, FullPathFollowsTheParentChain)
{
    TDuvCustomDropBox box;
    TDropBoxItem* a = box.DDrive()->Add();
    a->SetFileName("A");
    a->SetPath("/A");
    a->SetItemType(ciFolder);
    a->SetFolder(new TDropBoxItems(&box, a));
    TDropBoxItem* b = static_cast<TDropBoxItems*>(a->Folder())->Add();
    b->SetFileName("B");
    b->SetFolder(new TDropBoxItems(&box, b));
    TDropBoxItem* name = static_cast<TDropBoxItems*>(b->Folder())->Add();
    name->SetFileName("name");
    name->SetPath("/A/B/name");

    // FullPath joins file names up the chain of owning items, without a leading slash: "A/B/name".
    // B has no path of its own. An item directly in DDrive returns its Path.
    EXPECT_EQ(name->FullPath(), "A/B/name");
    EXPECT_EQ(a->FullPath(), "/A");

    // Below an item in no collection the chain starts at that item's own name.
    TDropBoxItem loose;
    loose.SetFileName("B");
    loose.SetPath("/A/B");
    loose.SetFolder(new TDropBoxItems(&box, &loose));
    TDropBoxItem* child = static_cast<TDropBoxItems*>(loose.Folder())->Add();
    child->SetFileName("name");
    EXPECT_EQ(child->FullPath(), "B/name");
    EXPECT_EQ(loose.FullPath(), "/A/B");

    // Outside any collection there is no component to ask for links.
    EXPECT_TRUE(loose.Link().isEmpty());
    EXPECT_TRUE(loose.Share().isEmpty());
}
