/*
 * Implements the Dropbox item on top of the storage model's item. LoadMetadata fills it from one
 * JSON metadata object, and FullPath rebuilds its location by walking up through the parent
 * folders' collections. Link and Share are fetched lazily: the owning TDuvCustomDropBox is found
 * through the item's collection, and the answer is cached in mutable fields. A const read can
 * therefore send a network request. Assign copies through those getters, so copying an item can
 * also reach the service.
 */
#include "cloud/dropbox/TDropBoxItem.h"

#include "cloud/core/CloudDates.h"
#include "cloud/core/CloudJson.h"
#include "cloud/core/CloudText.h"
#include "cloud/dropbox/TDropBoxItems.h"
#include "cloud/dropbox/TDuvCustomDropBox.h"

TDropBoxItem::TDropBoxItem(TCloudItems* Collection) : TCloudItem(Collection)
{
}

void TDropBoxItem::Assign(const TCloudItem* Source)
{
    TCloudItem::Assign(Source);
    // The links are read through the getters, which may ask the service.
    if (const auto* source = dynamic_cast<const TDropBoxItem*>(Source)) {
        FRevision = source->FRevision;
        FLink = source->Link();
        FShare = source->Share();
    }
}

void TDropBoxItem::LoadMetadata(const TJSONValue& Metadata)
{
    SetID(TCloudJson::GetJSONProp(Metadata, QStringLiteral("id")));
    SetSize(int64_t(TCloudText::StrToInt64T(TCloudJson::GetJSONProp(Metadata, QStringLiteral("size")))));
    SetRevision(TCloudJson::GetJSONProp(Metadata, QStringLiteral("rev")));
    SetFileName(TCloudJson::GetJSONProp(Metadata, QStringLiteral("name")));
    SetPath(TCloudJson::GetJSONProp(Metadata, QStringLiteral("path_display")));
    // An absent or empty date leaves the item's previous date in place instead of resetting it.
    const QString created = TCloudJson::GetJSONProp(Metadata, QStringLiteral("client_modified"));
    if (!created.isEmpty())
        SetCreationDate(TCloudDates::IsoToDateTime(created));
    const QString modified = TCloudJson::GetJSONProp(Metadata, QStringLiteral("server_modified"));
    if (!modified.isEmpty())
        SetModifiedDate(TCloudDates::IsoToDateTime(modified));
    const QString tag = TCloudJson::GetJSONValue(Metadata, QStringLiteral(".tag")).Value();
    // Any tag other than "folder", including a missing one, makes the item a file.
    SetItemType(tag == QLatin1String("folder") ? ciFolder : ciFile);
}

QString TDropBoxItem::FullPath() const
{
    // An item outside a Dropbox collection, or inside a top-level one, reports the stored path as
    // it stands.
    const TCloudItems* collection = dynamic_cast<const TDropBoxItems*>(Collection());
    if (!collection || !collection->Folder())
        return FPath;
    QString result;
    // Example: "c.txt" in folder "b", which sits in folder "a" of a top-level collection. The
    // first pass gives "b/", the second "a/b/", and the loop then stops at the top level, giving
    // "a/b/c.txt".
    while (collection && collection->Folder()) {
        const TCloudItem* folder = collection->Folder();
        result = folder->FileName() + QLatin1Char('/') + result;
        collection = folder->Collection();
    }
    return result + FileName();
}

TDuvCustomDropBox* TDropBoxItem::owningComponent() const
{
    const auto* collection = dynamic_cast<const TDropBoxItems*>(Collection());
    // Null when the collection's storage is not a Dropbox component.
    return collection ? dynamic_cast<TDuvCustomDropBox*>(collection->CloudStorage()) : nullptr;
}

QString TDropBoxItem::Link() const
{
    if (!FLink.isEmpty())
        return FLink;
    // An empty answer is not remembered as final, so the next read asks the service again.
    if (TDuvCustomDropBox* component = owningComponent())
        FLink = component->GetLink(this);
    return FLink;
}

QString TDropBoxItem::Share() const
{
    if (!FShare.isEmpty())
        return FShare;
    if (TDuvCustomDropBox* component = owningComponent())
        FShare = component->GetShare(this);
    return FShare;
}
