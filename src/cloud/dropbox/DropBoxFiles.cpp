// Metadata lookup, folder creation, upload, download, delete and links.
#include "cloud/dropbox/TDuvCustomDropBox.h"

#include "cloud/dropbox/DropBoxJson.h"
#include "cloud/dropbox/DropBoxPaths.h"
#include "platform/Exception.h"

namespace {

// Body that names a single path, used by delete and the link calls.
QByteArray pathBody(const QString& Path)
{
    return "{\"path\": " + dropBoxJsonString(Path) + '}';
}

} // namespace

TDropBoxItem* TDuvCustomDropBox::GetFileInfo(const QString& FileName)
{
    QString path = FileName;
    // Backslashes become slashes, and the leading slash is ensured before the path goes into the
    // body.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path = dropBoxLeadingSlash(path);
    const QByteArray body = "{\"path\": " + dropBoxJsonString(path) +
                            ",\"include_media_info\": false,\"include_deleted\": false,"
                            "\"include_has_explicit_shared_members\": false}";
    const TJSONObjectPtr reply = ParseReply(ApiCall(QStringLiteral("files/get_metadata"), &body));
    // No item when the call fails, when the service answers with an error, or when the entry is
    // deleted.
    if (!reply || reply->Root().Member(QStringLiteral("error")) || reply->Root().Member(QStringLiteral("is_deleted")))
        return nullptr;
    // Returns the one shared FFileInfo item, refilled on each call; a pointer from an earlier call
    // now shows this entry.
    FFileInfo->LoadMetadata(*reply);
    return FFileInfo.get();
}

TDropBoxItem* TDuvCustomDropBox::GetFolderInfo(const QString& FolderName)
{
    // Folders go through the same metadata lookup as files.
    return GetFileInfo(FolderName);
}

TCloudItem* TDuvCustomDropBox::CreateFolder(TCloudItem* ci, const QString& FolderName)
{
    // Only a folder item, or no parent at all (the root), is accepted.
    if (ci && ci->ItemType() != ciFolder)
        return nullptr;
    const auto* parent = dynamic_cast<const TDropBoxItem*>(ci);
    const QString parentPath = parent ? parent->FullPath() : QString();
    // Example: parent "/docs" and name "a" give "/docs/a"; no parent gives "/a".
    QString path = parentPath.isEmpty() ? QLatin1Char('/') + FolderName : parentPath + QLatin1Char('/') + FolderName;
    path = dropBoxLeadingSlash(path);
    const QByteArray body = "{\"path\": " + dropBoxJsonString(path) + ",\"autorename\": false}";
    const TJSONObjectPtr reply = ParseReply(ApiCall(QStringLiteral("files/create_folder"), &body));
    if (!reply)
        return nullptr;
    // Dropbox paths ignore letter case: a parent that exists as "docs" is
    // reported so even when "Docs" was asked for, and the folder was still made.
    const QString display = GetJSONProp(*reply, QStringLiteral("path_display"));
    // A reply whose path differs from the request other than in letter case counts as failure, and
    // no item is made.
    if (display.isEmpty() || display.compare(path, Qt::CaseInsensitive) != 0)
        return nullptr;
    // The new item joins the parent's child collection, or the root when there is no parent, and
    // gets an empty child collection of its own.
    auto* item = new TDropBoxItem(ci ? ChildItems(ci) : DDrive());
    item->SetID(GetJSONProp(*reply, QStringLiteral("id")));
    item->SetSize(0);
    item->SetFileName(GetJSONProp(*reply, QStringLiteral("name")));
    item->SetItemType(ciFolder);
    item->SetPath(display);
    item->SetFolder(new TDropBoxItems(this, nullptr));
    return item;
}

TCloudItem* TDuvCustomDropBox::Upload(TCloudItem* Folder, const QString& FileName)
{
    const auto* folder = dynamic_cast<const TDropBoxItem*>(Folder);
    // A null folder or a folder that is not a Dropbox item uploads to the root, since its path is
    // then empty.
    return UploadToPath(Folder, folder ? folder->FullPath() : QString(), FileName);
}

TCloudItem* TDuvCustomDropBox::Upload(const QString& FolderName, const QString& FileName)
{
    return UploadToPath(nullptr, FolderName, FileName);
}

TDropBoxItem* TDuvCustomDropBox::UploadToPath(TCloudItem* Folder, const QString& FolderPath, const QString& FileName)
{
    // Example: "/home/u/a.txt" gives slash 7 and name "a.txt"; "a.txt" gives slash -1, and the
    // name is the whole string.
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const QString name = FileName.mid(slash + 1);
    // Without a name the transport would fall back to a local file named
    // after the last segment of the service URL.
    if (name.isEmpty())
        return nullptr;
    // The root given as "/" (or a folder with a trailing "/") must not
    // double the separator before the name: the service refuses "//name".
    QString folderPath = FolderPath;
    // Example: "/" becomes "", giving "/a.txt"; "/docs//" becomes "/docs", giving "/docs/a.txt".
    while (folderPath.endsWith(QLatin1Char('/')))
        folderPath.chop(1);
    const QString path = dropBoxLeadingSlash(folderPath + QLatin1Char('/') + name);
    // Any mode other than umOverwrite uploads as add.
    const QString mode = FUploadMode == umOverwrite ? QStringLiteral("overwrite") : QStringLiteral("add");

    TCoreCloudHeaders headers;
    AddHeader(headers, QStringLiteral("Authorization"), QStringLiteral("Bearer ") + FToken_Access);
    // The argument travels in a header, so it uses the ASCII-only escaping.
    AddHeader(headers, QStringLiteral("Dropbox-API-Arg"),
              QStringLiteral("{\"path\": ") + dropBoxHeaderJsonString(path) + QStringLiteral(", \"mode\": \"") + mode +
                  QStringLiteral("\", \"autorename\": true, \"mute\": false}"));
    // The local file is passed as its directory, trailing slash included, and its name; a bare
    // name has an empty directory part.
    const QByteArray reply = HttpsPut(FContentUrl + QStringLiteral("/2/files/upload"), FileName.left(slash + 1), name,
                                      headers, QByteArray(), hcPost);
    if (reply.isEmpty())
        return nullptr;
    const TJSONObjectPtr metadata = ParseReply(reply);
    if (!metadata || GetJSONProp(*metadata, QStringLiteral("path_display")).isEmpty())
        return nullptr;
    // The item joins Folder's own collection when it has one (as set by SetFolder), and otherwise
    // the root.
    auto* item = new TDropBoxItem(Folder && Folder->Folder() ? Folder->Folder() : DDrive());
    item->LoadMetadata(*metadata);
    // Set after LoadMetadata: an upload result is always a file.
    item->SetItemType(ciFile);
    return item;
}

bool TDuvCustomDropBox::Download(TCloudItem* ci, const QString& TargetFile)
{
    const auto* item = dynamic_cast<const TDropBoxItem*>(ci);
    // A null item or one that is not a Dropbox item gives false without any request.
    return item ? DownloadToFile(item->FullPath(), TargetFile) : false;
}

bool TDuvCustomDropBox::Download(const QString& FileName, const QString& TargetFile)
{
    return DownloadToFile(FileName, TargetFile);
}

bool TDuvCustomDropBox::DownloadToFile(const QString& Path, const QString& TargetFile)
{
    const QString path = dropBoxLeadingSlash(Path);
    TCoreCloudHeaders headers;
    AddHeader(headers, QStringLiteral("Authorization"), QStringLiteral("Bearer ") + FToken_Access);
    AddHeader(headers, QStringLiteral("Dropbox-API-Arg"),
              QStringLiteral("{\"path\": ") + dropBoxHeaderJsonString(path) + QLatin1Char('}'));
    const QString url = FContentUrl + QStringLiteral("/2/files/download");
    // Only status 200 counts as success; a transport Exception is logged and becomes false instead
    // of reaching the caller.
    try {
        // The transport puts the file in place only once a success reply arrived whole.
        return HttpsPost(ExtractServer(url), RemoveServer(url), TargetFile, headers, QByteArray()) == 200;
    } catch (const Exception& e) {
        WriteLog(QStringLiteral("Download Error: ") + e.message());
        return false;
    }
}

bool TDuvCustomDropBox::Delete(TCloudItem* ci)
{
    const auto* item = dynamic_cast<const TDropBoxItem*>(ci);
    // A null item or one that is not a Dropbox item gives false without any request.
    return item ? Delete(item->FullPath()) : false;
}

bool TDuvCustomDropBox::Delete(const QString& FileName)
{
    const QByteArray body = pathBody(dropBoxLeadingSlash(FileName));
    const TJSONObjectPtr reply = ParseReply(ApiCall(QStringLiteral("files/delete"), &body));
    // The deleted entry's metadata comes back; an error reply carries "error".
    return reply && !reply->Root().Member(QStringLiteral("error")) && reply->Root().Member(QStringLiteral("name"));
}

QString TDuvCustomDropBox::GetLink(const TDropBoxItem* Item)
{
    // No item gives an empty link, and no request is made.
    if (!Item)
        return QString();
    const QByteArray body = pathBody(dropBoxLeadingSlash(Item->FullPath()));
    const TJSONObjectPtr reply = ParseReply(ApiCall(QStringLiteral("files/get_temporary_link"), &body));
    // Empty when the call fails or the reply has no link member.
    return reply ? GetJSONProp(*reply, QStringLiteral("link")) : QString();
}

QString TDuvCustomDropBox::GetShare(const TDropBoxItem* Item)
{
    if (!Item)
        return QString();
    const QString path = dropBoxLeadingSlash(Item->FullPath());
    const QByteArray body = pathBody(path);
    // Stays empty until a listed link matches; when several match, the last one wins.
    QString result;
    if (const TJSONObjectPtr reply = ParseReply(ApiCall(QStringLiteral("sharing/list_shared_links"), &body))) {
        const TJSONValue links = reply->Root().Member(QStringLiteral("links"));
        for (int i = 0; i < JSONArrayCount(links); ++i) {
            const TJSONValue link = JSONArrayItem(links, i);
            // The listing also names links of parent folders, which would
            // share more than this entry.
            const QString linkPath = GetJSONProp(link, QStringLiteral("path_lower"));
            // Example: for "/Docs/a.txt", a link with path_lower "/docs/a.txt" matches and one for
            // "/docs" does not; a link without path_lower is taken too.
            if (link.IsObject() && (linkPath.isEmpty() || linkPath.compare(path, Qt::CaseInsensitive) == 0))
                result = GetJSONProp(link, QStringLiteral("url"));
        }
    }
    // No link for this entry yet, so one is created with the same path body.
    if (result.isEmpty()) {
        const TJSONObjectPtr created =
            ParseReply(ApiCall(QStringLiteral("sharing/create_shared_link_with_settings"), &body));
        if (created)
            result = GetJSONProp(*created, QStringLiteral("url"));
    }
    // Empty when neither the listing nor the creation gave a URL.
    return result;
}
