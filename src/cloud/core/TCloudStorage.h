#pragma once

#include "cloud/core/ICloudStorageAdapter.h"
#include "cloud/core/TCloudBase.h"
#include "cloud/core/TCloudItem.h"
#include "cloud/core/TCloudItems.h"

#include <memory>

// A cloud component seen as a file store: a tree of items rooted at Drive and
// the storage operations every service implements. The base answers each
// operation with a fixed result. A service that overrides one form of an
// overloaded operation brings the others back with a using-declaration.
class TCloudStorage : public TCloudBase {
    Q_OBJECT
public:
    explicit TCloudStorage(QObject* AOwner = nullptr);
    ~TCloudStorage() override;

    // After OnConnected, tells the adapter.
    void DoConnected() override;

    virtual TCloudItems* CreateItems();
    virtual TCloudItems* CreateFolderItems(TCloudItem* AFolder);
    virtual void Disconnect();
    virtual void RegisterAdapter(std::shared_ptr<ICloudStorageAdapter> Adapter);
    virtual void UnregisterAdapter();
    virtual void GetDriveInfo();
    virtual TCloudItems* GetFolderList(TCloudItem* Folder);
    virtual TCloudItems* GetFolderListHierarchical(TCloudItem* Folder, bool IsRootFolder);
    virtual TCloudItem* CreateFolder(TCloudItem* ci, const QString& FolderName);
    virtual bool Delete(TCloudItem* ci);
    virtual bool Delete(const QString& FileName);
    virtual bool Download(TCloudItem* ci, const QString& TargetFile);
    virtual bool Download(const QString& FileName, const QString& TargetFile);
    virtual TCloudItem* Upload(TCloudItem* Folder, const QString& FileName);
    virtual TCloudItem* Upload(TCloudItem* Folder, const QString& FileName, const QString& Description);
    virtual TCloudItem* Upload(const QString& FolderName, const QString& FileName);
    virtual TCloudItems* SearchList(const QString& Query, bool ExactMatch, TCloudItem* Folder);

    // The root collection, made by CreateItems on first use (a service's
    // override cannot be reached from the constructor).
    TCloudItems* Drive();
    ICloudStorageAdapter* Adapter() const { return FICloudStorageAdapter.get(); }

protected:
    std::unique_ptr<TCloudItems> FDrive;
    QString FAPIBase;
    std::shared_ptr<ICloudStorageAdapter> FICloudStorageAdapter;
};
