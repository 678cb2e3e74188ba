#pragma once

#include <QList>

#include <cstdint>

class TCloudItem;
class TCloudStorage;

// Makes a new item of a collection's item class, in no collection yet.
using TCloudItemClass = TCloudItem* (*)();

// A collection of items: the root of a storage component's tree (Folder none)
// or the children of a folder item. Owns its items.
class TCloudItems {
public:
    TCloudItems(TCloudStorage* AOwner, TCloudItem* AFolder);
    virtual ~TCloudItems();
    TCloudItems(const TCloudItems&) = delete;
    TCloudItems& operator=(const TCloudItems&) = delete;

    // The class of the items Add and Insert create; services return their own.
    virtual TCloudItemClass GetItemClass() const;

    TCloudItem* Add();
    TCloudItem* Insert(int Index);
    int Count() const { return int(FItems.size()); }
    TCloudItem* GetItems(int Index) const;
    // Copies Value into the existing item at Index; the item object stays.
    void SetItems(int Index, const TCloudItem* Value);
    TCloudItem* Items(int Index) const { return GetItems(Index); }
    void Delete(int Index);
    void Clear();

    TCloudStorage* CloudStorage() const { return FCloudStorage; }
    TCloudItem* Folder() const { return FFolder; }
    int32_t Tag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }

private:
    friend class TCloudItem;
    void attach(TCloudItem* Item, int Index);
    void detach(TCloudItem* Item);

    TCloudStorage* FCloudStorage;
    TCloudItem* FFolder;
    int32_t FTag = 0;
    QList<TCloudItem*> FItems;
};
