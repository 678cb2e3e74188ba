// Folder listings (flat, by level into the tree, whole subtrees), file-name
// search and the account queries.
#include "cloud/dropbox/TDuvCustomDropBox.h"

#include "cloud/dropbox/DropBoxJson.h"
#include "platform/Exception.h"

namespace {

// Body for the first page of one folder level; with recursive off, subtrees are walked here by
// ListFolderTree, one request per folder.
QByteArray listBody(const QString& Path)
{
    return "{\"path\": " + dropBoxJsonString(Path) +
           ",\"recursive\": false,\"include_media_info\": false,\"include_deleted\": false,"
           "\"include_has_explicit_shared_members\": false}";
}

// Body for each later page; it carries only the cursor from the page before.
QByteArray continueBody(const QString& Cursor)
{
    return "{\"cursor\": " + dropBoxJsonString(Cursor) + '}';
}

// A reply a listing can read: an object without "error" or "is_deleted".
bool isListing(const TJSONObjectPtr& Reply)
{
    // A null reply, from a failed call or unparsed text, also counts as not a listing.
    return Reply && !Reply->Root().Member(QStringLiteral("error")) &&
           !Reply->Root().Member(QStringLiteral("is_deleted"));
}

// The cursor of the next page, or empty when this was the last one.
QString nextCursor(const TJSONValue& Reply)
{
    const TJSONValue hasMore = Reply.Member(QStringLiteral("has_more"));
    // Only a JSON boolean true keeps paging; a missing member or the string "true" ends it.
    if (!hasMore.IsBool() || hasMore.Value() != QLatin1String("true"))
        return QString();
    return TCloudJson::GetJSONProp(Reply, QStringLiteral("cursor"));
}

} // namespace

TCloudItems* TDuvCustomDropBox::GetFolderList(TCloudItem* Folder)
{
    // Flat listing into FFolder, which is emptied on each call.
    return ListFolder(Folder, false, false);
}

TCloudItems* TDuvCustomDropBox::GetFolderListHierarchical(TCloudItem* Folder, bool IsRootFolder)
{
    return ListFolder(Folder, true, IsRootFolder);
}

TCloudItems* TDuvCustomDropBox::ListFolder(TCloudItem* Folder, bool Hierarchical, bool IsRootFolder)
{
    // Target choice: flat goes to FFolder; hierarchical with no folder or a root folder goes to
    // the root; otherwise the folder's child collection is used.
    TCloudItems* target = nullptr;
    if (!Hierarchical)
        target = FFolder.get();
    else if (!Folder || IsRootFolder)
        target = DDrive();
    else
        target = ChildItems(Folder);
    // Read before the clearing: the folder may be an item of the collection
    // that is about to be emptied (a root-folder listing of a drive entry).
    const auto* folder = dynamic_cast<const TDropBoxItem*>(Folder);
    const QString path = folder ? folder->Path() : QString();
    // Only FFolder or the Drive collection is emptied; a child collection keeps its earlier
    // entries, and the new ones are appended.
    if (target == FFolder.get() || target == Drive())
        target->Clear();
    // Checked after the clearing, so a refused call still leaves the target emptied.
    if (Folder && path.isEmpty())
        throw Exception(QStringLiteral("Missing Folder Path"));

    // Pages are fetched one after the other into the same collection; the
    // first page alone decides the result.
    TCloudItems* result = nullptr;
    QByteArray body = listBody(path);
    QString endpoint = QStringLiteral("files/list_folder");
    for (bool firstPage = true;; firstPage = false) {
        const TJSONObjectPtr reply = ParseReply(ApiCall(endpoint, &body));
        if (!isListing(reply))
            break;
        const TJSONValue entries = reply->Root().Member(QStringLiteral("entries"));
        const int count = JSONArrayCount(entries);
        for (int i = 0; i < count; ++i) {
            // Each entry becomes an item of target at once; a page that fails later leaves the
            // earlier pages in place.
            auto* item = new TDropBoxItem(target);
            item->LoadMetadata(JSONArrayItem(entries, i));
            // Example: "docs/a" becomes "/docs/a".
            if (!item->Path().startsWith(QLatin1Char('/')))
                item->SetPath(QLatin1Char('/') + item->Path());
        }
        // An empty first page gives null even though the call succeeded; later pages never change
        // the result.
        if (firstPage && count > 0)
            result = target;
        const QString cursor = nextCursor(*reply);
        if (cursor.isEmpty())
            break;
        // The next round asks for the continuation, passing the cursor.
        body = continueBody(cursor);
        endpoint = QStringLiteral("files/list_folder/continue");
    }
    return result;
}

bool TDuvCustomDropBox::GetFolderInfo(const QString& FolderName, TDropBoxItems* Items)
{
    // This overload fills Items with the whole subtree, not only one level.
    return ListFolderTree(FolderName, Items);
}

bool TDuvCustomDropBox::ListFolderTree(const QString& FolderName, TDropBoxItems* Items)
{
    // A null target gives false, and no request is made.
    if (!Items)
        return false;
    // Depth first: a folder's whole subtree before the next entry of its
    // parent, the next page of a level after every subtree of this page.
    bool result = false;
    QByteArray body = listBody(FolderName);
    QString endpoint = QStringLiteral("files/list_folder");
    for (bool firstPage = true;; firstPage = false) {
        const TJSONObjectPtr reply = ParseReply(ApiCall(endpoint, &body));
        if (!isListing(reply))
            break;
        const TJSONValue entries = reply->Root().Member(QStringLiteral("entries"));
        // True once the first page carries an entries array, even an empty one; ListFolder instead
        // needs at least one entry.
        if (entries.IsArray() && firstPage)
            result = true;
        for (int i = 0; i < JSONArrayCount(entries); ++i) {
            auto* item = new TDropBoxItem(Items);
            item->LoadMetadata(JSONArrayItem(entries, i));
            if (item->ItemType() == ciFolder) {
                // Each folder gets a fresh child collection, filled by recursion before the next
                // entry; the recursion's result is not checked, so a failing subfolder stays empty
                // or partly filled.
                auto* children = new TDropBoxItems(this, item);
                item->SetFolder(children);
                ListFolderTree(item->Path(), children);
            }
        }
        const QString cursor = nextCursor(*reply);
        if (cursor.isEmpty())
            break;
        body = continueBody(cursor);
        endpoint = QStringLiteral("files/list_folder/continue");
    }
    return result;
}

void TDuvCustomDropBox::GetDriveInfo()
{
    // Empties the root and refills it with the whole tree, starting from the root path (the empty
    // string).
    DDrive()->Clear();
    GetFolderInfo(QString(), DDrive());
}

TDropBoxItems* TDuvCustomDropBox::Search(const QString& FolderName, const QString& Query)
{
    QString path = FolderName;
    // Example: "docs" becomes "/docs"; an empty path leaves the path option out of the body.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    QByteArray body = "{\"query\": " + dropBoxJsonString(Query) + ", \"options\": {";
    if (!path.isEmpty())
        body += "\"path\": " + dropBoxJsonString(path) + ", ";
    // At most 100 matches, matched on file names only; no further pages are fetched.
    body += "\"max_results\": 100, \"filename_only\": true}}";
    const TJSONObjectPtr reply = ParseReply(ApiCall(QStringLiteral("files/search_v2"), &body));
    if (!reply)
        return nullptr;
    const TJSONValue matches = reply->Root().Member(QStringLiteral("matches"));
    if (!matches.IsArray())
        return nullptr;
    for (int i = 0; i < JSONArrayCount(matches); ++i) {
        // Each match holds its entry two levels down, under metadata and then metadata again; a
        // match without that object is skipped.
        const TJSONValue metadata =
            JSONArrayItem(matches, i).Member(QStringLiteral("metadata")).Member(QStringLiteral("metadata"));
        if (metadata.IsObject())
            (new TDropBoxItem(FSearchResults.get()))->LoadMetadata(metadata);
    }
    // Search does not empty FSearchResults, so new matches are appended to whatever it already
    // holds.
    return FSearchResults.get();
}

TCloudItems* TDuvCustomDropBox::SearchList(const QString& Query, bool, TCloudItem* Folder)
{
    const auto* folder = dynamic_cast<const TDropBoxItem*>(Folder);
    // The exact-match flag is not used; matching is always by file name.
    return Search(folder ? folder->Path() : QString(), Query);
}

void TDuvCustomDropBox::GetAccountInfo()
{
    // Members missing from a reply leave the values read earlier.
    if (const TJSONObjectPtr account = ParseReply(ApiCall(QStringLiteral("users/get_current_account"), nullptr))) {
        const TJSONValue root = *account;
        if (root.Member(QStringLiteral("country")))
            FInfo->SetCountry(GetJSONProp(root, QStringLiteral("country")));
        // account_id is stored as the UID.
        if (root.Member(QStringLiteral("account_id")))
            FInfo->SetUID(GetJSONProp(root, QStringLiteral("account_id")));
        const TJSONValue name = root.Member(QStringLiteral("name"));
        if (name.IsObject())
            FInfo->SetUserName(GetJSONProp(name, QStringLiteral("display_name")));
    }
    if (const TJSONObjectPtr usage = ParseReply(ApiCall(QStringLiteral("users/get_space_usage"), nullptr))) {
        const TJSONValue root = *usage;
        // Only numeric members are taken: used goes to QuotaNormal, allocation.allocated to Quota,
        // and allocation.used to QuotaShared.
        if (root.Member(QStringLiteral("used")).IsNumber())
            FInfo->SetQuotaNormal(GetJSONDouble(root, QStringLiteral("used")));
        const TJSONValue allocation = root.Member(QStringLiteral("allocation"));
        if (allocation.IsObject()) {
            if (allocation.Member(QStringLiteral("allocated")).IsNumber())
                FInfo->SetQuota(GetJSONDouble(allocation, QStringLiteral("allocated")));
            if (allocation.Member(QStringLiteral("used")).IsNumber())
                FInfo->SetQuotaShared(GetJSONDouble(allocation, QStringLiteral("used")));
        }
    }
}
