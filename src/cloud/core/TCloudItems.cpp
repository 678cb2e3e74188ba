#include "cloud/core/TCloudItems.h"

#include "cloud/core/TCloudItem.h"

namespace {
TCloudItem* newPlainItem()
{
    return new TCloudItem();
}
} // namespace

TCloudItems::TCloudItems(TCloudStorage* AOwner, TCloudItem* AFolder)
    : FCloudStorage(AOwner), FFolder(AFolder)
{
}

TCloudItems::~TCloudItems()
{
    Clear();
}

TCloudItemClass TCloudItems::GetItemClass() const
{
    return &newPlainItem;
}

TCloudItem* TCloudItems::Add()
{
    return Insert(Count());
}

TCloudItem* TCloudItems::Insert(int Index)
{
    TCloudItem* item = GetItemClass()();
    attach(item, qBound(0, Index, Count()));
    return item;
}

TCloudItem* TCloudItems::GetItems(int Index) const
{
    return (Index >= 0 && Index < Count()) ? FItems.at(Index) : nullptr;
}

void TCloudItems::SetItems(int Index, const TCloudItem* Value)
{
    if (TCloudItem* item = GetItems(Index))
        item->Assign(Value);
}

void TCloudItems::Delete(int Index)
{
    delete GetItems(Index);
}

void TCloudItems::Clear()
{
    // Each item leaves the list in its destructor.
    while (!FItems.isEmpty())
        delete FItems.last();
}

void TCloudItems::attach(TCloudItem* Item, int Index)
{
    FItems.insert(Index, Item);
    Item->FCollection = this;
}

void TCloudItems::detach(TCloudItem* Item)
{
    // From the end: Clear takes items from there, and a front-first search
    // made emptying a listing of 100,000 entries take half a minute.
    FItems.removeAt(FItems.lastIndexOf(Item));
    Item->FCollection = nullptr;
}
