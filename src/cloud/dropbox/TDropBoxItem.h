#pragma once

#include "cloud/core/TCloudItem.h"

#include <QString>

class TDuvCustomDropBox;
class TJSONValue;

// A file or folder of a Dropbox account: the storage model's item with the
// entry's id, path and revision, and the two links fetched on first read.
class TDropBoxItem : public TCloudItem {
public:
    explicit TDropBoxItem(TCloudItems* Collection = nullptr);

    // The model's copy, then (from another Dropbox item) the revision and both
    // links, read through the source's getters; ID and Path are not copied.
    void Assign(const TCloudItem* Source) override;

    // Fills the item from a Dropbox metadata object: id, size, rev, name,
    // path_display, both dates when given, and the type from ".tag".
    void LoadMetadata(const TJSONValue& Metadata);

    // The folder names of the parent chain joined by "/" up to a top-level
    // collection, then the own name (no leading "/"); Path when the item sits
    // in a top-level collection or in none.
    QString FullPath() const;

    // Temporary download link and shared-link URL, asked of the owning
    // component on the first read and kept; empty outside any collection.
    QString Link() const;
    QString Share() const;

    const QString& Path() const { return FPath; }
    void SetPath(const QString& Value) { FPath = Value; }
    const QString& Revision() const { return FRevision; }
    void SetRevision(const QString& Value) { FRevision = Value; }
    const QString& ID() const { return FID; }
    void SetID(const QString& Value) { FID = Value; }

private:
    TDuvCustomDropBox* owningComponent() const;

    mutable QString FLink;
    QString FPath;
    mutable QString FShare;
    QString FRevision;
    QString FID;
};
