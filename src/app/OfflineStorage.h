#pragma once

#include "cloud/core/IStorageComponent.h"

#include <QObject>

#include <memory>

// The storage component the process carries until the Dropbox component joins
// it: it keeps the contract without any network. Connect raises "Missing
// application key" for an empty key, connects at once when the store holds an
// access token (which is how a caller's tokens arrive), and otherwise stays
// unconnected. Its file operations find nothing and do nothing.
class OfflineStorage : public QObject, public IStorageComponent {
    Q_OBJECT
public:
    explicit OfflineStorage(QObject* parent = nullptr);
    ~OfflineStorage() override;

    bool Connect() override;
    void SaveTokens() override;
    void Disconnect() override {}

    TCloudItem* GetFolderInfo(const QString&) override { return nullptr; }
    TCloudItem* CreateFolder(TCloudItem*, const QString&) override { return nullptr; }
    TCloudItem* Upload(TCloudItem*, const QString&) override { return nullptr; }
    TCloudItem* Upload(const QString&, const QString&) override { return nullptr; }
    TCloudItem* GetFileInfo(const QString&) override { return nullptr; }
    bool Download(TCloudItem*, const QString&) override { return false; }
    QString GetShare(TCloudItem*) override { return QString(); }
    bool Delete(TCloudItem*) override { return false; }

    TCloudApp* App() override { return FApp.get(); }
    TPersistTokens* PersistTokens() const override { return FPersistTokens.get(); }

    const TNotifyEvent& OnConnected() const override { return FOnConnected; }
    void SetOnConnected(TNotifyEvent Value) override { FOnConnected = std::move(Value); }
    const TNotifyEvent& OnAuthFormClose() const override { return FOnAuthFormClose; }
    void SetOnAuthFormClose(TNotifyEvent Value) override { FOnAuthFormClose = std::move(Value); }

private:
    QString StoreKey() const;

    std::unique_ptr<TCloudApp> FApp;
    std::unique_ptr<TPersistTokens> FPersistTokens;
    TNotifyEvent FOnConnected;
    TNotifyEvent FOnAuthFormClose;
    QString FToken_Access;
    QString FToken_Auth;
};
