#pragma once

#include "cloud/core/CloudTypes.h"

#include <QString>

class TCloudApp;
class TCloudItem;
class TPersistTokens;

// What the storage controller asks of its cloud storage component, and nothing
// more: a component that implements this can sit behind the automation methods.
// Every operation runs on the main thread; events fire there too.
//
// Nothing found or done is told by nullptr, empty text or false; transport
// failures raise Exception, and so does Connect with an empty App()->Key()
// ("Missing application key"). Items belong to the component and may be one
// reused object that the next lookup overwrites.
class IStorageComponent {
public:
    virtual ~IStorageComponent() = default;

    // Loads the stored tokens and tests them. Valid tokens fire OnConnected
    // before Connect returns; otherwise an interactive sign-in starts, which
    // fires OnConnected on success (a modal sign-in returns after its window closed).
    virtual bool Connect() = 0;
    // Writes the component's token fields, ACCESS_TOKEN and AUTH_TOKEN among them,
    // into the store named by PersistTokens(), in the store's text form.
    virtual void SaveTokens() = 0;
    // Tells a registered storage adapter; leaves the tokens alone.
    virtual void Disconnect() = 0;

    // The item of whatever exists at a cloud path ("\" or "/" separators), or nullptr.
    virtual TCloudItem* GetFolderInfo(const QString& FolderName) = 0;
    // Creates FolderName in the folder ci (nullptr: the drive root) and returns its
    // item, or nullptr. With ci nullptr, FolderName may also be a "/"-separated
    // path below the drive root, which names the new folder's place by itself.
    virtual TCloudItem* CreateFolder(TCloudItem* ci, const QString& FolderName) = 0;
    // Stores the local file FileName under its own name in the folder Folder;
    // returns the new item or nullptr.
    virtual TCloudItem* Upload(TCloudItem* Folder, const QString& FileName) = 0;
    // The same into the folder at the cloud path FolderName ("/Docs/2020").
    virtual TCloudItem* Upload(const QString& FolderName, const QString& FileName) = 0;
    // The item at a cloud path ("\" or "/" separators), file or folder, or nullptr.
    virtual TCloudItem* GetFileInfo(const QString& FileName) = 0;
    // Writes the content of the file item ci to the local path TargetFile.
    virtual bool Download(TCloudItem* ci, const QString& TargetFile) = 0;
    // A shared-link URL of the file item, or empty text.
    virtual QString GetShare(TCloudItem* Item) = 0;
    // Deletes the item in the cloud, a folder with all its content.
    virtual bool Delete(TCloudItem* ci) = 0;

    // Application credentials (Key, Secret) and redirect settings; owned by the component.
    virtual TCloudApp* App() = 0;
    // Where the tokens are kept (Location, Key, Section); owned by the component.
    virtual TPersistTokens* PersistTokens() const = 0;

    // Events: the handler receives the component as Sender.
    virtual const TNotifyEvent& OnConnected() const = 0;
    virtual void SetOnConnected(TNotifyEvent Value) = 0;
    virtual const TNotifyEvent& OnAuthFormClose() const = 0;
    virtual void SetOnAuthFormClose(TNotifyEvent Value) = 0;
};
