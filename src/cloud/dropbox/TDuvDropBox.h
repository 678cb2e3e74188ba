#pragma once

#include "cloud/core/IStorageComponent.h"
#include "cloud/dropbox/TDuvCustomDropBox.h"
#include "platform/LoopbackListener.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

// The Dropbox component with its interactive sign-in: the OAuth 2.0
// authorization-code flow with a loopback redirect listener on
// App()->CallBackPort(). It is the storage component the controller carries.
//
// The listener runs its handler on threads of its own; everything that touches
// the window or raises an event is queued to the main thread, where it runs
// also inside the modal loop of the authorization window. The listener stops
// when the component is destroyed, and queued work of a destroyed component is
// dropped.
class TDuvDropBox : public TDuvCustomDropBox, public IStorageComponent {
    Q_OBJECT
public:
    explicit TDuvDropBox(QObject* AOwner = nullptr);
    ~TDuvDropBox() override;

    bool TestTokens() override;
    // Signs out on the web host; the tokens stay.
    void Logout() override;
    // Empties the tokens, (re)starts the listener, then shows the authorize page:
    // in AuthBrowser() when set, else in the default browser when
    // ExternalBrowser(), else in the modal authorization window (returns once
    // it has closed). Raises Exception when the listener's port cannot be opened.
    void DoAuth() override;

    bool ExternalBrowser() const { return FExternalBrowser; }
    void SetExternalBrowser(bool Value) { FExternalBrowser = Value; }
    // The port the listener is on; 0 before the first sign-in.
    uint16_t ListenerPort() const;

    // The storage component contract.
    bool Connect() override { return TDuvCustomDropBox::Connect(); }
    void SaveTokens() override { TDuvCustomDropBox::SaveTokens(); }
    void Disconnect() override { TDuvCustomDropBox::Disconnect(); }
    using TDuvCustomDropBox::GetFolderInfo;
    TDropBoxItem* GetFolderInfo(const QString& FolderName) override
    {
        return TDuvCustomDropBox::GetFolderInfo(FolderName);
    }
    TCloudItem* CreateFolder(TCloudItem* ci, const QString& FolderName) override
    {
        return TDuvCustomDropBox::CreateFolder(ci, FolderName);
    }
    using TDuvCustomDropBox::Upload;
    TCloudItem* Upload(TCloudItem* Folder, const QString& FileName) override
    {
        return TDuvCustomDropBox::Upload(Folder, FileName);
    }
    TCloudItem* Upload(const QString& FolderName, const QString& FileName) override
    {
        return TDuvCustomDropBox::Upload(FolderName, FileName);
    }
    TDropBoxItem* GetFileInfo(const QString& FileName) override { return TDuvCustomDropBox::GetFileInfo(FileName); }
    using TDuvCustomDropBox::Download;
    bool Download(TCloudItem* ci, const QString& TargetFile) override
    {
        return TDuvCustomDropBox::Download(ci, TargetFile);
    }
    using TDuvCustomDropBox::GetShare;
    QString GetShare(TCloudItem* Item) override;
    using TDuvCustomDropBox::Delete;
    bool Delete(TCloudItem* ci) override { return TDuvCustomDropBox::Delete(ci); }
    TCloudApp* App() override { return TDuvCustomDropBox::App(); }
    TPersistTokens* PersistTokens() const override { return TDuvCustomDropBox::PersistTokens(); }
    const TNotifyEvent& OnConnected() const override { return TDuvCustomDropBox::OnConnected(); }
    void SetOnConnected(TNotifyEvent Value) override { TDuvCustomDropBox::SetOnConnected(std::move(Value)); }
    const TNotifyEvent& OnAuthFormClose() const override { return TDuvCustomDropBox::OnAuthFormClose(); }
    void SetOnAuthFormClose(TNotifyEvent Value) override { TDuvCustomDropBox::SetOnAuthFormClose(std::move(Value)); }

    // Pages the listener answers a redirect with in external-browser mode.
    static const QByteArray kAuthorizedPage;
    static const QByteArray kFailedPage;

private:
    QString GetAuthorizeURL();
    void ExchangeAuthCode();
    void DoCommandGet(const LoopbackListener::Request& Request, LoopbackListener::Response& Response);

    std::unique_ptr<LoopbackListener> FHttpServer;
    std::atomic<bool> FExternalBrowser = false;
    // Set by the redirect whose code is being exchanged, until its window is
    // closed: a second redirect meanwhile is answered and otherwise ignored.
    std::atomic<bool> FExchangePending = false;
};
