/*
 * Exercises the TCloudStorage item model: items know their storage and parent folder, deleting a
 * folder item deletes its subtree, SetItems copies only descriptive fields, the base storage
 * operations give fixed answers, and a registered adapter hears connects and disconnects.
 * CountedItems makes its collection create CountedItem objects that bump a shared counter when
 * destroyed, so a subtree deletion can be counted. CountingAdapter records the adapter callbacks
 * in the order they arrive.
 */
#include "cloud/core/TCloudStorage.h"

#include <gtest/gtest.h>

namespace {

// Counts its own destruction, to see a whole subtree go.
class CountedItem : public TCloudItem {
public:
    // The counter must outlive the item, since the destructor writes through the pointer.
    explicit CountedItem(int* destroyed) : m_destroyed(destroyed) {}
    ~CountedItem() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

// Shared by all CountedItem objects; the subtree test resets it before counting.
int g_destroyed = 0;

class CountedItems : public TCloudItems {
public:
    using TCloudItems::TCloudItems;
    TCloudItemClass GetItemClass() const override
    {
        // Factory the collection uses when adding, so every added item reports its destruction to
        // g_destroyed.
        return [] { return static_cast<TCloudItem*>(new CountedItem(&g_destroyed)); };
    }
};

class CountingAdapter : public ICloudStorageAdapter {
public:
    QStringList calls;
    void Connected() override { calls << "connected"; }
    void Disconnected() override { calls << "disconnected"; }
};

} // namespace

TEST(CloudModel, ItemsKnowTheirStorageAndParentFolder)
{
    TCloudStorage storage;
    TCloudItems* drive = storage.Drive();
    EXPECT_EQ(drive->CloudStorage(), &storage);
    EXPECT_EQ(drive->Folder(), nullptr);
    EXPECT_EQ(drive->Count(), 0);

    TCloudItem* folder = drive->Add();
    folder->SetItemType(ciFolder);
    EXPECT_EQ(folder->CloudStorage(), &storage);
    EXPECT_EQ(folder->ParentFolder(), nullptr);
    // A folder's children live in a separate collection that the storage builds for that item.
    folder->SetFolder(storage.CreateFolderItems(folder));
    TCloudItem* child = folder->Folder()->Add();
    EXPECT_EQ(child->ParentFolder(), folder);
    EXPECT_EQ(child->CloudStorage(), &storage);

    // An item outside any collection has neither storage nor parent.
    TCloudItem loose;
    EXPECT_EQ(loose.CloudStorage(), nullptr);
    EXPECT_EQ(loose.ParentFolder(), nullptr);

    // Inserting at 0 shifts the existing items, so the folder's Index moves from 0 to 1.
    TCloudItem* first = drive->Insert(0);
    EXPECT_EQ(drive->Items(0), first);
    EXPECT_EQ(drive->Items(1), folder);
    EXPECT_EQ(folder->Index(), 1);
}

TEST(CloudModel, DestroyingAFolderItemDestroysItsWholeSubtree)
{
    g_destroyed = 0;
    TCloudStorage storage;
    // A root collection has no parent item, hence the null.
    auto* root = new CountedItems(&storage, nullptr);
    TCloudItem* a = root->Add();
    a->SetFolder(new CountedItems(&storage, a));
    TCloudItem* b = a->Folder()->Add();
    b->SetFolder(new CountedItems(&storage, b));
    b->Folder()->Add();
    b->Folder()->Add();
    root->Add();

    // Removes a from root and destroys a, b and b's two children: four items.
    delete a;
    EXPECT_EQ(g_destroyed, 4);
    EXPECT_EQ(root->Count(), 1);
    delete root;
    // The collection destroys its one remaining item: five in all.
    EXPECT_EQ(g_destroyed, 5);
}

// SetItems copies name, size, dates, type and tag into the existing item, which keeps its pointer,
// its local file name and its folder collection, and takes no resume URL or ranges.
TEST(CloudModel, AssignAndItemsWriteCopyOnlyTheDescription)
{
    TCloudStorage storage;
    TCloudItem source;
    source.SetFileName("a.txt");
    // A size above 32 bits checks that the 64-bit value survives the copy.
    source.SetSize(int64_t(5) << 32);
    source.SetModifiedDate(43000.5);
    source.SetCreationDate(42000.25);
    source.SetItemType(ciFolder);
    source.SetTag(7);
    source.SetLocalFileName("/tmp/a");
    source.SetResumeurl("https://resume");
    source.SetStartRange(1);
    source.SetEndRange(2);

    TCloudItem* target = storage.Drive()->Add();
    TCloudItems* children = storage.CreateFolderItems(target);
    target->SetFolder(children);
    target->SetLocalFileName("/tmp/mine");
    storage.Drive()->SetItems(0, &source);

    EXPECT_EQ(storage.Drive()->Items(0), target);
    EXPECT_EQ(target->FileName(), "a.txt");
    EXPECT_EQ(target->Size(), int64_t(5) << 32);
    EXPECT_EQ(target->ModifiedDate(), 43000.5);
    EXPECT_EQ(target->CreationDate(), 42000.25);
    EXPECT_EQ(target->ItemType(), ciFolder);
    EXPECT_EQ(target->Tag(), 7);
    EXPECT_EQ(target->LocalFileName(), "/tmp/mine");
    EXPECT_TRUE(target->Resumeurl().isEmpty());
    EXPECT_EQ(target->StartRange(), 0);
    EXPECT_EQ(target->EndRange(), 0);
    EXPECT_EQ(target->Folder(), children);
}

// Item-based operations fail or return null, while the path-based Delete and Download return true.
TEST(CloudModel, BaseOperationsGiveTheirFixedAnswers)
{
    TCloudStorage storage;
    TCloudItem item;
    storage.Drive()->Add();
    storage.GetDriveInfo();
    // GetDriveInfo empties the drive list even though it fetches nothing.
    EXPECT_EQ(storage.Drive()->Count(), 0);
    EXPECT_EQ(storage.GetFolderList(nullptr), nullptr);
    EXPECT_EQ(storage.GetFolderListHierarchical(nullptr, true), nullptr);
    EXPECT_EQ(storage.CreateFolder(nullptr, "f"), nullptr);
    EXPECT_FALSE(storage.Delete(&item));
    EXPECT_TRUE(storage.Delete(QString("/a")));
    EXPECT_FALSE(storage.Download(&item, "/tmp/x"));
    EXPECT_TRUE(storage.Download(QString("/a"), "/tmp/x"));
    EXPECT_EQ(storage.Upload(&item, "/tmp/x"), nullptr);
    EXPECT_EQ(storage.Upload(&item, "/tmp/x", "d"), nullptr);
    EXPECT_EQ(storage.Upload(QString("f"), "/tmp/x"), nullptr);
    EXPECT_EQ(storage.SearchList("q", true, nullptr), nullptr);
}

TEST(CloudModel, AdapterHearsConnectsAndDisconnectsUntilUnregistered)
{
    TCloudStorage storage;
    storage.Disconnect(); // no adapter: nothing happens
    auto adapter = std::make_shared<CountingAdapter>();
    QStringList order;
    // The handler sees an empty call list, so OnConnected fires before the adapter is told.
    storage.SetOnConnected([&](QObject*) { order << "event:" + adapter->calls.join(","); });
    storage.RegisterAdapter(adapter);
    storage.DoConnected();
    storage.Disconnect();
    EXPECT_EQ(order, QStringList({"event:"}));
    EXPECT_EQ(adapter->calls, QStringList({"connected", "disconnected"}));
    storage.UnregisterAdapter();
    storage.Disconnect();
    EXPECT_EQ(adapter->calls.size(), 2);
    // After UnregisterAdapter the storage has let go of its shared pointer, so only the test holds
    // the adapter.
    EXPECT_EQ(adapter.use_count(), 1);
}
