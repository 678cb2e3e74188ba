#pragma once

#include "cloud/core/IStorageComponent.h"
#include "cloud/core/TCloudApp.h"
#include "cloud/core/TCloudItem.h"
#include "cloud/core/TPersistTokens.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

// A storage component with a folder tree in memory, keeping the contract the
// way the Dropbox component does: lookups hand out one reusable item whose own
// path is only its name (as a metadata item outside any collection), paths
// compare without regard to letter case, and creating a folder creates its parents.
class MemoryStorage : public QObject, public IStorageComponent {
    Q_OBJECT
public:
    MemoryStorage();

    // Test set-up and inspection.
    void addFolder(const QString& path);
    void addFile(const QString& path, const QByteArray& content);
    bool exists(const QString& path) const;
    bool isFolder(const QString& path) const;
    QByteArray content(const QString& path) const;

    QString acceptedAccessToken;      // Connect succeeds when the store holds this
    bool signInSucceeds = false;      // otherwise a sign-in runs and ends like this
    QString signInAccessToken = QStringLiteral("signed-in-access");
    QString failingOperation;         // this operation raises Exception("boom")
    QStringList createdFolders;       // paths CreateFolder made, as the service saw them
    QStringList calls;                // operation names in call order
    int disconnects = 0;

    bool Connect() override;
    void SaveTokens() override;
    void Disconnect() override { ++disconnects; }
    TCloudItem* GetFolderInfo(const QString& FolderName) override;
    TCloudItem* CreateFolder(TCloudItem* ci, const QString& FolderName) override;
    TCloudItem* Upload(TCloudItem* Folder, const QString& FileName) override;
    TCloudItem* Upload(const QString& FolderName, const QString& FileName) override;
    TCloudItem* GetFileInfo(const QString& FileName) override;
    bool Download(TCloudItem* ci, const QString& TargetFile) override;
    QString GetShare(TCloudItem* Item) override;
    bool Delete(TCloudItem* ci) override;
    TCloudApp* App() override { return FApp.get(); }
    TPersistTokens* PersistTokens() const override { return FPersistTokens.get(); }
    const TNotifyEvent& OnConnected() const override { return FOnConnected; }
    void SetOnConnected(TNotifyEvent Value) override { FOnConnected = std::move(Value); }
    const TNotifyEvent& OnAuthFormClose() const override { return FOnAuthFormClose; }
    void SetOnAuthFormClose(TNotifyEvent Value) override { FOnAuthFormClose = std::move(Value); }

private:
    struct Entry {
        QString path;
        bool folder = false;
        QByteArray content;
    };
    static QString normalized(const QString& path);
    void enter(const QString& op);
    TCloudItem* lookup(const QString& path);
    TCloudItem* newItem(const QString& path, TCloudItemType type);
    QString pathOf(TCloudItem* item) const;
    QString parentPathOf(TCloudItem* item) const;

    std::unique_ptr<TCloudApp> FApp = std::make_unique<TCloudApp>();
    std::unique_ptr<TPersistTokens> FPersistTokens = std::make_unique<TPersistTokens>();
    TNotifyEvent FOnConnected;
    TNotifyEvent FOnAuthFormClose;
    QString FToken_Access;
    QString FToken_Auth;
    QMap<QString, Entry> FTree; // by case-folded path
    TCloudItem FFileInfo;       // the reusable lookup item
    std::vector<std::unique_ptr<TCloudItem>> FItems;
    QHash<const TCloudItem*, QString> FPaths;
};
