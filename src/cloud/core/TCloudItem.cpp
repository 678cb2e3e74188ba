/*
 * Ties an item's lifetime to the tree. Construction joins a collection at its end through
 * SetCollection, and destruction leaves it and then deletes the child collection. The lookups
 * answer through the owning collection, giving -1 or nullptr when there is none.
 */
#include "cloud/core/TCloudItem.h"

#include "cloud/core/TCloudItems.h"

TCloudItem::TCloudItem(TCloudItems* Collection)
{
    SetCollection(Collection);
}

TCloudItem::~TCloudItem()
{
    SetCollection(nullptr);
    // Clear the reference first so that nothing reached during the teardown
    // of the children sees a collection that is half destroyed.
    TCloudItems* folder = FFolder;
    FFolder = nullptr;
    delete folder;
}

void TCloudItem::Assign(const TCloudItem* Source)
{
    if (!Source)
        return;
    FFileName = Source->FFileName;
    FSize = Source->FSize;
    FModifiedDate = Source->FModifiedDate;
    FCreationDate = Source->FCreationDate;
    FItemType = Source->FItemType;
    FTag = Source->FTag;
}

void TCloudItem::SetCollection(TCloudItems* Value)
{
    // Passing the current collection again does nothing, so the item keeps its place instead of
    // moving to the end.
    if (Value == FCollection)
        return;
    if (FCollection)
        FCollection->detach(this);
    if (Value)
        Value->attach(this, Value->Count());
}

int TCloudItem::Index() const
{
    // The position comes from a linear search of the collection's item list.
    return FCollection ? int(FCollection->FItems.indexOf(this)) : -1;
}

TCloudStorage* TCloudItem::CloudStorage() const
{
    return FCollection ? FCollection->CloudStorage() : nullptr;
}

TCloudItem* TCloudItem::ParentFolder() const
{
    return FCollection ? FCollection->Folder() : nullptr;
}
