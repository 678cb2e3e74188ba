#pragma once

#include "cloud/core/TCloudStorage.h"
#include "cloud/win/TAuthFormSettings.h"
#include "platform/IAuthBrowser.h"
#include "platform/ITreeView.h"

#include <memory>

class AuthDialog;

// The storage component that can show the service's sign-in page in a modal
// window with an embedded browser, and fill a tree view with its item tree.
class TCloudStorageWin : public TCloudStorage {
    Q_OBJECT
public:
    explicit TCloudStorageWin(QObject* AOwner = nullptr);
    // Destroys a window that is still open (its modal loop ends), then the settings.
    ~TCloudStorageWin() override;

    // Opens the window on URL and returns once it has closed, with the window
    // reference the close handler has emptied by then. Work queued for the main
    // thread runs while it is open. With a window already open, that window is
    // sent to URL instead and the call returns at once: the open window's own
    // caller is the one waiting for it.
    AuthDialog* ShowAuthForm(const QString& URL, IAuthBrowser::BeforeNavigate BeforeNavigate = {},
                             IAuthBrowser::NavigateComplete NavigateComplete = {});
    // Asks an open window to close; nothing otherwise.
    void CloseAuthForm();
    virtual void FillTreeView(ITreeView* ATreeView);

    // A browser of the application's to use instead of the window (not owned).
    IAuthBrowser* AuthBrowser() const { return FAuthBrowser; }
    void SetAuthBrowser(IAuthBrowser* Value) { FAuthBrowser = Value; }
    TAuthFormSettings* AuthFormSettings() const { return FAuthFormSettings.get(); }
    void SetAuthFormSettings(const QObject* Value) { FAuthFormSettings->Assign(Value); }
    const TNotifyEvent& OnAuthFormClose() const { return FOnAuthFormClose; }
    void SetOnAuthFormClose(TNotifyEvent Value) { FOnAuthFormClose = std::move(Value); }
    // The browser of the open window; null when none is open.
    IAuthBrowser* Browser() const { return FBrowser; }
    // The open window; null when none is open.
    AuthDialog* OAuthForm() const { return FOAuthForm; }

private:
    void AuthFormClosed(AuthDialog* Form);
    void AddTreeItems(ITreeView* ATreeView, ITreeView::Node* ParentNode, TCloudItems* Items);

    IAuthBrowser* FBrowser = nullptr;
    std::unique_ptr<TAuthFormSettings> FAuthFormSettings;
    AuthDialog* FOAuthForm = nullptr;
    IAuthBrowser* FAuthBrowser = nullptr;
    TNotifyEvent FOnAuthFormClose;
    IAuthBrowser* FUsedBrowser = nullptr;
};
