#pragma once

#include "cloud/core/CloudTypes.h"

#include <QString>

#include <cstdint>

class TCloudItems;
class TCloudStorage;

// One file or folder of a storage component's tree. An item lives in at most
// one collection (which owns it) and owns the collection of its children.
class TCloudItem {
public:
    // Joins Collection (appended at its end) when one is given.
    explicit TCloudItem(TCloudItems* Collection = nullptr);
    // Leaves its collection, then destroys its child collection with every descendant.
    virtual ~TCloudItem();
    TCloudItem(const TCloudItem&) = delete;
    TCloudItem& operator=(const TCloudItem&) = delete;

    // Copies name, size, both dates, type and tag. Local file, resume address,
    // ranges and children describe this item's own transfers and tree: kept.
    virtual void Assign(const TCloudItem* Source);

    TCloudItems* Collection() const { return FCollection; }
    // Moves the item into Collection (appended), or out of any with nullptr.
    void SetCollection(TCloudItems* Value);
    int Index() const;

    TCloudStorage* CloudStorage() const;
    TCloudItem* ParentFolder() const;

    const QString& LocalFileName() const { return FLocalFileName; }
    void SetLocalFileName(const QString& Value) { FLocalFileName = Value; }
    const QString& Resumeurl() const { return FResumeUrl; }
    void SetResumeurl(const QString& Value) { FResumeUrl = Value; }
    int64_t StartRange() const { return FStartRange; }
    void SetStartRange(int64_t Value) { FStartRange = Value; }
    int64_t EndRange() const { return FEndRange; }
    void SetEndRange(int64_t Value) { FEndRange = Value; }
    // The child collection; taken into ownership. Callers set it only while it is empty.
    TCloudItems* Folder() const { return FFolder; }
    void SetFolder(TCloudItems* Value) { FFolder = Value; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }
    TCloudItemType ItemType() const { return FItemType; }
    void SetItemType(TCloudItemType Value) { FItemType = Value; }
    int64_t Size() const { return FSize; }
    void SetSize(int64_t Value) { FSize = Value; }
    TDateTime ModifiedDate() const { return FModifiedDate; }
    void SetModifiedDate(TDateTime Value) { FModifiedDate = Value; }
    TDateTime CreationDate() const { return FCreationDate; }
    void SetCreationDate(TDateTime Value) { FCreationDate = Value; }
    int32_t Tag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }

private:
    friend class TCloudItems;

    TCloudItems* FCollection = nullptr;
    QString FLocalFileName;
    QString FResumeUrl;
    int64_t FStartRange = 0;
    int64_t FEndRange = 0;
    TCloudItems* FFolder = nullptr;
    QString FFileName;
    TCloudItemType FItemType = ciFile;
    int64_t FSize = 0;
    TDateTime FModifiedDate = 0;
    TDateTime FCreationDate = 0;
    int32_t FTag = 0;
};
