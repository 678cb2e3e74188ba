#pragma once

#include "cloud/core/CloudJson.h"
#include "cloud/win/TCloudStorageWin.h"
#include "cloud/dropbox/DropBoxTypes.h"
#include "cloud/dropbox/TDropBoxInfo.h"
#include "cloud/dropbox/TDropBoxItem.h"
#include "cloud/dropbox/TDropBoxItems.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The Dropbox client: a storage component speaking the Dropbox HTTP API v2.
// File operations live in DropBoxFiles.cpp, listing, search and account
// queries in DropBoxListing.cpp. Requests go to three service hosts, given as
// base URLs (scheme, host, optional port) and taken initially from
// ORV_DROPBOX_API_URL, ORV_DROPBOX_CONTENT_URL and ORV_DROPBOX_WEB_URL.
class TDuvCustomDropBox : public TCloudStorageWin {
    Q_OBJECT
public:
    explicit TDuvCustomDropBox(QObject* AOwner = nullptr);
    ~TDuvCustomDropBox() override;

    using TCloudStorageWin::Upload;

    uint32_t GetVersionNr() override;
    TCloudItems* CreateItems() override;
    void GetDriveInfo() override;
    TCloudItems* GetFolderList(TCloudItem* Folder) override;
    TCloudItems* GetFolderListHierarchical(TCloudItem* Folder, bool IsRootFolder) override;
    TCloudItem* CreateFolder(TCloudItem* ci, const QString& FolderName) override;
    bool Delete(TCloudItem* ci) override;
    bool Delete(const QString& FileName) override;
    // True only when the complete file of a 200 reply has replaced TargetFile;
    // otherwise TargetFile is left as it was.
    bool Download(TCloudItem* ci, const QString& TargetFile) override;
    bool Download(const QString& FileName, const QString& TargetFile) override;
    TCloudItem* Upload(TCloudItem* Folder, const QString& FileName) override;
    TCloudItem* Upload(const QString& FolderName, const QString& FileName) override;
    TCloudItems* SearchList(const QString& Query, bool ExactMatch, TCloudItem* Folder) override;

    // The one reusable metadata item, filled for FileName ("\" or "/"
    // separators, leading "/" optional), or nullptr.
    TDropBoxItem* GetFileInfo(const QString& FileName);
    TDropBoxItem* GetFolderInfo(const QString& FolderName);
    // Lists FolderName (as given; empty for the root) with its whole subtree into Items.
    bool GetFolderInfo(const QString& FolderName, TDropBoxItems* Items);
    // File-name search below FolderName (empty: the whole account); the matches
    // are appended to the search results, which only grow.
    TDropBoxItems* Search(const QString& FolderName, const QString& Query);
    void GetAccountInfo();
    QString GetLink(const TDropBoxItem* Item);
    QString GetShare(const TDropBoxItem* Item);

    // Texts such as "Sat, 21 Aug 2010 22:31:20 +0000", the zone ignored.
    static TDateTime DropBoxDate(const QString& s);

    // Properties
    TDropBoxInfo* Info() const { return FInfo.get(); }
    void SetInfo(const TDropBoxInfo* Value) { FInfo->Assign(Value); }
    TDropBoxItems* DDrive();
    TDropBoxMode Mode() const { return FMode; }
    void SetMode(TDropBoxMode Value) { FMode = Value; }
    int32_t FileLimit() const { return FFileLimit; }
    // Values outside 1 to 25000 are ignored.
    void SetFileLimit(int32_t Value);
    TDropBoxLanguage Language() const { return FLanguage; }
    void SetLanguage(TDropBoxLanguage Value) { FLanguage = Value; }
    TDropBoxUploadMode UploadMode() const { return FUploadMode; }
    void SetUploadMode(TDropBoxUploadMode Value) { FUploadMode = Value; }

    // Service hosts as base URLs without a trailing "/".
    const QString& apiUrl() const { return FApiUrl; }
    void setApiUrl(const QString& Value);
    const QString& contentUrl() const { return FContentUrl; }
    void setContentUrl(const QString& Value);
    const QString& webUrl() const { return FWebUrl; }
    void setWebUrl(const QString& Value);

protected:
    // One RPC request on the API host: Authorization, then Content-Type
    // application/json when Body is given (an account query sends neither).
    QByteArray ApiCall(const QString& Endpoint, const QByteArray* Body);
    // The reply when it is a JSON object, else nullptr.
    static TJSONObjectPtr ParseReply(const QByteArray& Reply);

    std::unique_ptr<TDropBoxItem> FFileInfo;
    std::unique_ptr<TDropBoxItems> FSearchResults;
    std::unique_ptr<TDropBoxInfo> FInfo;
    TDropBoxMode FMode = dmRoot;
    int32_t FFileLimit = 10000;
    TDropBoxLanguage FLanguage = dlDefault;
    std::unique_ptr<TDropBoxItems> FFolder;
    TDropBoxUploadMode FUploadMode = umAdd;

private:
    TCloudItems* ListFolder(TCloudItem* Folder, bool Hierarchical, bool IsRootFolder);
    bool ListFolderTree(const QString& FolderName, TDropBoxItems* Items);
    TDropBoxItem* UploadToPath(TCloudItem* Folder, const QString& FolderPath, const QString& FileName);
    bool DownloadToFile(const QString& Path, const QString& TargetFile);
    // Folder's child collection, made (with Folder as parent) when it has none.
    TCloudItems* ChildItems(TCloudItem* Folder);

    QString FApiUrl;
    QString FContentUrl;
    QString FWebUrl;
};
