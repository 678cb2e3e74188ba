/*
 * Exercises the Dropbox component's file operations against the sandbox: lookups, folder creation,
 * uploads, downloads, deletes, temporary and shared links, unusual names and error handling. A
 * typical test creates content with put and clears the log with takeRequests. It then makes one
 * call and compares the exact route, headers and JSON text sent, the returned item, and the bytes
 * the sandbox stored. Failure cases assert that no request is sent or that earlier local content
 * survives.
 */
#include "DropBoxFixture.h"

#include "platform/Exception.h"

#include <QFile>

namespace {

using DropBoxFiles = DropBoxFixture;

QByteArray readFile(const QString& Path)
{
    QFile file(Path);
    // A missing file reads as a marker instead of an empty array, so a failed read never matches
    // expected empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST_F(DropBoxFiles, GetFileInfoSendsTheSlashedPathAndFillsTheReusableItem)
{
    ASSERT_TRUE(put("/Docs", "a.txt", "hello"));
    // Clears the upload's traffic so that only the lookup's request is counted below.
    takeRequests();

    // The backslash is sent as a slash and a leading slash is added: "Docs\\a.txt" goes out as
    // "/Docs/a.txt".
    TDropBoxItem* info = box->GetFileInfo("Docs\\a.txt");
    ASSERT_TRUE(info);
    const QList<ReceivedRequest> sent = takeRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, "/2/files/get_metadata");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer orv-sandbox-token");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    // The body text is compared exactly, so any change in member order or spacing in the
    // component's JSON fails here.
    EXPECT_EQ(sent[0].body, R"({"path": "/Docs/a.txt","include_media_info": false,"include_deleted": false,)"
                            R"("include_has_explicit_shared_members": false})");
    EXPECT_EQ(info->FileName(), "a.txt");
    EXPECT_EQ(info->Path(), "/Docs/a.txt");
    EXPECT_EQ(info->Size(), 5);
    EXPECT_EQ(info->ItemType(), ciFile);
    EXPECT_FALSE(info->ID().isEmpty());
    EXPECT_FALSE(info->Revision().isEmpty());
    EXPECT_GT(info->ModifiedDate(), 0);

    // One item for every lookup; a folder lookup accepts a file.
    EXPECT_EQ(box->GetFolderInfo("/Docs"), info);
    EXPECT_EQ(info->ItemType(), ciFolder);
    EXPECT_EQ(box->GetFolderInfo("Docs/a.txt")->ItemType(), ciFile);
    // An unknown path gives null, not an empty item.
    EXPECT_EQ(box->GetFileInfo("Docs/missing.txt"), nullptr);
}

TEST_F(DropBoxFiles, CreateFolderAtTheRootAndBelowAFolder)
{
    // A null parent means the root. The new folder joins the DDrive collection and gets its own
    // child collection through Folder().
    TCloudItem* created = box->CreateFolder(nullptr, "New");
    ASSERT_TRUE(created);
    const QList<ReceivedRequest> sent = takeRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, "/2/files/create_folder");
    EXPECT_EQ(sent[0].body, R"({"path": "/New","autorename": false})");
    auto* folder = static_cast<TDropBoxItem*>(created);
    EXPECT_EQ(folder->Collection(), box->DDrive());
    EXPECT_EQ(folder->ItemType(), ciFolder);
    EXPECT_EQ(folder->Path(), "/New");
    EXPECT_EQ(folder->FileName(), "New");
    EXPECT_FALSE(folder->ID().isEmpty());
    ASSERT_TRUE(folder->Folder());

    TCloudItem* sub = box->CreateFolder(folder, "Sub");
    ASSERT_TRUE(sub);
    // A folder created below a folder item joins that folder's child collection, and its path is
    // the parent path plus the name.
    EXPECT_EQ(sub->Collection(), folder->Folder());
    EXPECT_EQ(static_cast<TDropBoxItem*>(sub)->Path(), "/New/Sub");
    EXPECT_EQ(box->GetFolderInfo("/New/Sub")->ItemType(), ciFolder);

    // Refused: an existing folder, and a file as parent (no request at all).
    EXPECT_EQ(box->CreateFolder(nullptr, "New"), nullptr);
    TDropBoxItem* file = put("/New", "f.txt", "x");
    ASSERT_TRUE(file);
    takeRequests();
    EXPECT_EQ(box->CreateFolder(file, "Below"), nullptr);
    EXPECT_TRUE(takeRequests().isEmpty());
}

TEST_F(DropBoxFiles, CreateFolderBelowAParentOfAnotherLetterCase)
{
    ASSERT_TRUE(box->CreateFolder(nullptr, "docs"));
    // The service reports the new folder under the parent's own spelling.
    TCloudItem* created = box->CreateFolder(nullptr, "Docs/2020");
    ASSERT_TRUE(created);
    // The result uses the parent's stored spelling, and the lookup with "/DOCS/2020" still finds
    // it, so paths match without regard to case.
    EXPECT_EQ(static_cast<TDropBoxItem*>(created)->Path(), "/docs/2020");
    EXPECT_EQ(box->GetFolderInfo("/DOCS/2020")->ItemType(), ciFolder);
}

TEST_F(DropBoxFiles, UploadStoresTheFileByItsNameInTheGivenFolder)
{
    const QString file = localFile("r.pdf", "%PDF-1.4 content");
    // Upload takes either a parent item or a folder path. The cast picks the item form, where null
    // means the root.
    TCloudItem* atRoot = box->Upload(static_cast<TCloudItem*>(nullptr), file);
    ASSERT_TRUE(atRoot);
    EXPECT_EQ(static_cast<TDropBoxItem*>(atRoot)->Path(), "/r.pdf");
    EXPECT_EQ(atRoot->Collection(), box->DDrive());
    EXPECT_EQ(stored("/r.pdf"), "%PDF-1.4 content");

    takeRequests();
    TCloudItem* nested = box->Upload(QStringLiteral("A/B"), file);
    ASSERT_TRUE(nested);
    const QList<ReceivedRequest> sent = takeRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, "/2/files/upload");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer orv-sandbox-token");
    // The folder "A/B" gains a leading slash and the local file's name; mode "add" with autorename
    // is the default mode. Content-Length 16 is the byte count of "%PDF-1.4 content".
    EXPECT_EQ(sent[0].header("Dropbox-API-Arg"),
              R"({"path": "/A/B/r.pdf", "mode": "add", "autorename": true, "mute": false})");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(sent[0].header("Content-Length"), "16");
    auto* item = static_cast<TDropBoxItem*>(nested);
    EXPECT_EQ(item->Path(), "/A/B/r.pdf");
    EXPECT_EQ(item->FileName(), "r.pdf");
    EXPECT_EQ(item->Size(), 16);
    EXPECT_EQ(item->ItemType(), ciFile);
    EXPECT_FALSE(item->Revision().isEmpty());
    EXPECT_GT(item->CreationDate(), 0);

    // Into a folder item: the file joins the folder's children.
    TCloudItem* folder = box->CreateFolder(nullptr, "Into");
    ASSERT_TRUE(folder);
    // Uploading into a folder item adds the new item to that folder's child collection.
    TCloudItem* inside = box->Upload(folder, file);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->Collection(), folder->Folder());
    EXPECT_EQ(static_cast<TDropBoxItem*>(inside)->Path(), "/Into/r.pdf");

    // A local file that is not there: nothing is sent.
    takeRequests();
    EXPECT_EQ(box->Upload(QStringLiteral("/A"), local.filePath("absent.pdf")), nullptr);
    // A missing local file and a path naming the local folder itself both return null without a
    // request.
    EXPECT_EQ(box->Upload(QStringLiteral("/A"), local.path() + "/"), nullptr);
    EXPECT_TRUE(takeRequests().isEmpty());
}

TEST_F(DropBoxFiles, UploadModesAddRenameAndOverwrite)
{
    ASSERT_TRUE(put("/M", "r.txt", "first"));
    // In add mode a second upload of the same name is renamed by the service. The first file keeps
    // its path and content.
    TDropBoxItem* renamed = put("/M", "r.txt", "second");
    ASSERT_TRUE(renamed);
    EXPECT_NE(renamed->Path(), "/M/r.txt");
    EXPECT_EQ(stored("/M/r.txt"), "first");
    EXPECT_EQ(stored(renamed->Path()), "second");

    // After the mode changes to overwrite, the header carries "overwrite" and the same path is
    // replaced.
    box->SetUploadMode(umOverwrite);
    takeRequests();
    TDropBoxItem* replaced = put("/M", "r.txt", "third");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->Path(), "/M/r.txt");
    EXPECT_EQ(stored("/M/r.txt"), "third");
    EXPECT_TRUE(takeRequests().value(0).header("Dropbox-API-Arg").contains(R"("mode": "overwrite")"));
}

TEST_F(DropBoxFiles, DownloadReplacesTheTargetOnlyWithACompleteFile)
{
    // 300 KiB of bytes filled with i*7 (wrapping in char), so a cut or reordered download cannot
    // equal it.
    QByteArray content(300 * 1024, 'x');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    TDropBoxItem* item = put("/D", "blob.bin", content);
    ASSERT_TRUE(item);
    takeRequests();
    const QString target = local.filePath("out.bin");

    // A download by item sends only the item's path in the header and an empty body.
    ASSERT_TRUE(box->Download(item, target));
    EXPECT_EQ(readFile(target), content);
    const QList<ReceivedRequest> sent = takeRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, "/2/files/download");
    EXPECT_EQ(sent[0].header("Dropbox-API-Arg"), R"({"path": "/D/blob.bin"})");
    EXPECT_TRUE(sent[0].body.isEmpty());

    // Failures leave the earlier content in place.
    localFile("out.bin", "earlier");
    EXPECT_FALSE(box->Download(QStringLiteral("D/missing.bin"), target));
    queueFault("truncate=1000", "/2/files/download");
    EXPECT_FALSE(box->Download(QStringLiteral("/D/blob.bin"), target));
    queueFault("reset", "/2/files/download");
    EXPECT_FALSE(box->Download(QStringLiteral("/D/blob.bin"), target));
    queueFault("status=500", "/2/files/download");
    EXPECT_FALSE(box->Download(QStringLiteral("/D/blob.bin"), target));
    EXPECT_EQ(readFile(target), "earlier");

    // Only items of this service can be downloaded.
    TCloudItem plain;
    // A base TCloudItem is not a Dropbox item and is refused.
    EXPECT_FALSE(box->Download(&plain, target));
}

TEST_F(DropBoxFiles, DeleteTellsWhetherTheEntryWentAway)
{
    ASSERT_TRUE(put("/", "x.txt", "x"));
    takeRequests();
    // A name without a leading slash is sent as "/x.txt", as the body check shows.
    EXPECT_TRUE(box->Delete(QStringLiteral("x.txt")));
    const QList<ReceivedRequest> sent = takeRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, "/2/files/delete");
    EXPECT_EQ(sent[0].body, R"({"path": "/x.txt"})");
    EXPECT_TRUE(stored("/x.txt").isNull());

    // Named in another letter case, the file is still deleted and reported so.
    ASSERT_TRUE(put("/", "Y.txt", "y"));
    EXPECT_TRUE(box->Delete(QStringLiteral("/y.TXT")));
    // A second delete of the same name finds nothing and returns false.
    EXPECT_FALSE(box->Delete(QStringLiteral("/y.TXT")));

    // A folder goes with its content.
    ASSERT_TRUE(put("/F/G", "z.txt", "z"));
    TDropBoxItem* folder = box->GetFolderInfo("/F");
    ASSERT_TRUE(folder);
    // Deleting a folder item removes everything below it, so the nested file's lookup then gives
    // null.
    EXPECT_TRUE(box->Delete(folder));
    EXPECT_EQ(box->GetFileInfo("/F/G/z.txt"), nullptr);

    TCloudItem plain;
    EXPECT_FALSE(box->Delete(&plain));
}

TEST_F(DropBoxFiles, LinksAreFetchedOnceAndKept)
{
    TDropBoxItem* item = put("/Docs", "a.txt", "link me");
    ASSERT_TRUE(item);
    takeRequests();

    const QString link = item->Link();
    ASSERT_FALSE(link.isEmpty());
    // The second call returns the kept link without a request, hence the single get_temporary_link
    // request.
    EXPECT_EQ(item->Link(), link);
    QList<ReceivedRequest> sent = takeRequests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, "/2/files/get_temporary_link");
    EXPECT_EQ(sent[0].body, R"({"path": "/Docs/a.txt"})");
    // The link serves the file.
    EXPECT_EQ(box->HttpsGet(link), "link me");
    takeRequests();

    // The first share creates a link; later lookups find it and create none.
    const QString share = item->Share();
    ASSERT_FALSE(share.isEmpty());
    sent = takeRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].path, "/2/sharing/list_shared_links");
    EXPECT_EQ(sent[1].path, "/2/sharing/create_shared_link_with_settings");
    EXPECT_EQ(sent[1].body, R"({"path": "/Docs/a.txt"})");
    TDropBoxItem* again = box->GetFileInfo("/Docs/a.txt");
    ASSERT_TRUE(again);
    EXPECT_EQ(box->GetShare(again), share);
    // A new lookup item with the same path finds the share by listing only. The first of these two
    // requests is the get_metadata lookup itself.
    sent = takeRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].path, "/2/sharing/list_shared_links");

    // A copy takes the revision and both links, not the identity.
    TDropBoxItem copy;
    // Assign copies the revision and both links but leaves ID and Path empty.
    copy.Assign(item);
    EXPECT_EQ(copy.Link(), link);
    EXPECT_EQ(copy.Share(), share);
    EXPECT_EQ(copy.Revision(), item->Revision());
    EXPECT_TRUE(copy.ID().isEmpty());
    EXPECT_TRUE(copy.Path().isEmpty());

    // A link to the parent folder does not stand in for the file's own.
    TDropBoxItem* folder = box->GetFolderInfo("/Docs");
    ASSERT_TRUE(folder);
    // A share made for the folder must not be returned for a file inside it; b.txt gets a share of
    // its own.
    const QString folderShare = box->GetShare(folder);
    ASSERT_FALSE(folderShare.isEmpty());
    TDropBoxItem* sibling = put("/Docs", "b.txt", "b");
    ASSERT_TRUE(sibling);
    const QString siblingShare = box->GetShare(sibling);
    EXPECT_FALSE(siblingShare.isEmpty());
    EXPECT_NE(siblingShare, folderShare);

    TDropBoxItem missing;
    missing.SetPath("/gone.txt");
    // A path with no file behind it gives an empty link.
    EXPECT_TRUE(box->GetLink(&missing).isEmpty());
}

TEST_F(DropBoxFiles, NamesWithQuotesBackslashesAndAccentsArriveIntact)
{
    // Quotes, backslashes, tabs and non-ASCII characters must be escaped in JSON bodies and
    // headers. Each name makes a full round trip through upload, lookup, download, link, share and
    // delete.
    TCloudItem* folder = box->CreateFolder(nullptr, "Año \"q\"");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->FileName(), "Año \"q\"");
    for (const QString name : {QStringLiteral("Año \"1\".txt"), QStringLiteral("back\\slash.txt"),
                               QStringLiteral("tab\there.txt"), QStringLiteral("日本 ü €.txt")}) {
        SCOPED_TRACE(name.toStdString());
        const QString cloudPath = "/Año \"q\"/" + name;
        TDropBoxItem* item = put("/Año \"q\"", name, name.toUtf8());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Path(), cloudPath);
        EXPECT_EQ(item->FileName(), name);

        // Lookups read "\\" as a separator; the other requests send the path as it is.
        if (!name.contains('\\')) {
            ASSERT_TRUE(box->GetFileInfo(cloudPath));
            EXPECT_EQ(box->GetFileInfo(cloudPath)->FileName(), name);
        }
        const QString target = local.filePath("copy.txt");
        EXPECT_TRUE(box->Download(cloudPath, target));
        EXPECT_EQ(readFile(target), name.toUtf8());
        EXPECT_FALSE(item->Link().isEmpty());
        EXPECT_FALSE(item->Share().isEmpty());
        EXPECT_TRUE(box->Delete(cloudPath));
        EXPECT_TRUE(stored(cloudPath).isNull());
    }
    // The header carries pure ASCII.
    put("/", "ñ.txt", "n");
    const QString arg = takeRequests().last().header("Dropbox-API-Arg");
    EXPECT_EQ(arg, R"({"path": "/\u00f1.txt", "mode": "add", "autorename": true, "mute": false})");
}

TEST_F(DropBoxFiles, ErrorRepliesGiveNothingAndTransportFailuresRaise)
{
    TDropBoxItem* item = put("/E", "e.txt", "e");
    ASSERT_TRUE(item);
    // With a refused token, every call gets an error reply and gives null, false or an empty text,
    // without throwing.
    box->SetToken_Access("wrong-token");
    EXPECT_EQ(box->GetFileInfo("/E/e.txt"), nullptr);
    EXPECT_EQ(box->CreateFolder(nullptr, "X"), nullptr);
    EXPECT_EQ(box->Upload(QStringLiteral("/E"), localFile("u.txt", "u")), nullptr);
    EXPECT_FALSE(box->Download(item, local.filePath("e.txt")));
    EXPECT_FALSE(box->Delete(item));
    EXPECT_TRUE(box->GetLink(item).isEmpty());
    EXPECT_TRUE(box->GetShare(item).isEmpty());
    EXPECT_EQ(box->Search("", "e"), nullptr);
    EXPECT_EQ(box->GetFolderList(nullptr), nullptr);

    box->SetToken_Access(SandboxProcess::defaultToken());
    queueFault("reset", "/2/files/get_metadata");
    // Transport failures throw Exception instead: a reset connection, and an API URL the test
    // expects to be unreachable.
    EXPECT_THROW(box->GetFileInfo("/E/e.txt"), Exception);
    box->setApiUrl(QStringLiteral("https://127.0.0.1:1"));
    EXPECT_THROW(box->GetFileInfo("/E/e.txt"), Exception);
}
