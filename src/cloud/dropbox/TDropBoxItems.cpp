/*
 * Typed Dropbox collection: GetItemClass hands the base a factory that makes TDropBoxItem, so the
 * items the base creates in Add and Insert really are Dropbox items and the static_casts hold.
 */
#include "cloud/dropbox/TDropBoxItems.h"

namespace {
TCloudItem* newDropBoxItem()
{
    return new TDropBoxItem();
}
} // namespace

TDropBoxItems::TDropBoxItems(TCloudStorage* AOwner, TCloudItem* AFolder) : TCloudItems(AOwner, AFolder)
{
}

TCloudItemClass TDropBoxItems::GetItemClass() const
{
    return &newDropBoxItem;
}

TDropBoxItem* TDropBoxItems::Add()
{
    return static_cast<TDropBoxItem*>(TCloudItems::Add());
}

TDropBoxItem* TDropBoxItems::Insert(int Index)
{
    return static_cast<TDropBoxItem*>(TCloudItems::Insert(Index));
}

TDropBoxItem* TDropBoxItems::Items(int Index) const
{
    // An item of another type in this slot yields nullptr here.
    return dynamic_cast<TDropBoxItem*>(TCloudItems::GetItems(Index));
}

void TDropBoxItems::SetItems(int Index, const TDropBoxItem* Value)
{
    TCloudItems::SetItems(Index, Value);
}
