#pragma once

#include "cloud/core/TCloudItems.h"
#include "cloud/dropbox/TDropBoxItem.h"

// A collection of Dropbox items: a top-level collection (no parent folder) or
// the children of a folder item.
class TDropBoxItems : public TCloudItems {
public:
    TDropBoxItems(TCloudStorage* AOwner, TCloudItem* AFolder);

    TCloudItemClass GetItemClass() const override;

    TDropBoxItem* Add();
    TDropBoxItem* Insert(int Index);
    TDropBoxItem* Items(int Index) const;
    void SetItems(int Index, const TDropBoxItem* Value);
};
