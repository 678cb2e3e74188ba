/*
 * Shows the service's sign-in page in one modal AuthDialog at a time and fills a tree view from
 * the drive's item tree. ShowAuthForm builds the window, hands the navigation handlers to its
 * browser, applies the size and caption from FAuthFormSettings, and blocks in exec(). When the
 * window closes, AuthFormClosed runs the user's close event, empties FOAuthForm, FBrowser and
 * FUsedBrowser, and deletes the window. QPointer guards check after every call that may run
 * outside code, so a component destroyed there is not touched again.
 */
#include "cloud/win/TCloudStorageWin.h"

#include "cloud/core/TCloudItem.h"
#include "cloud/core/TCloudItems.h"
#include "platform/AuthDialog.h"

#include <QPointer>

TCloudStorageWin::TCloudStorageWin(QObject* AOwner)
    : TCloudStorage(AOwner)
    , FAuthFormSettings(std::make_unique<TAuthFormSettings>())
{
}

TCloudStorageWin::~TCloudStorageWin()
{
    // Deleting the window ends its modal loop; the ShowAuthForm waiting in it
    // notices that this component is gone and touches nothing of it.
    AuthDialog* form = FOAuthForm;
    FOAuthForm = nullptr;
    FBrowser = nullptr;
    FUsedBrowser = nullptr;
    delete form;
    FAuthFormSettings.reset();
}

AuthDialog* TCloudStorageWin::ShowAuthForm(const QString& URL, IAuthBrowser::BeforeNavigate BeforeNavigate,
                                           IAuthBrowser::NavigateComplete NavigateComplete)
{
    if (FOAuthForm) {
        // A second modal window over the first would leave the first one
        // unreachable by CloseAuthForm.
        FBrowser->navigate(URL);
        return FOAuthForm;
    }
    auto* form = new AuthDialog();
    FOAuthForm = form;
    FBrowser = form->browser();
    if (BeforeNavigate)
        FBrowser->setOnBeforeNavigate(std::move(BeforeNavigate));
    if (NavigateComplete)
        FBrowser->setOnNavigateComplete(std::move(NavigateComplete));
    FBrowser->navigate(URL);
    FUsedBrowser = FBrowser;
    form->setSize(FAuthFormSettings->Width(), FAuthFormSettings->Height());
    form->setCaption(FAuthFormSettings->Caption());
    form->centreOnScreen();
    // The handler captures the window itself, so AuthFormClosed can check that FOAuthForm still
    // refers to this window before emptying it.
    form->setOnClose([this, form] { AuthFormClosed(form); });

    // Taken before exec(). Inside the modal loop the close handler or queued main-thread work may
    // destroy this component. In that case the method returns null without reading any field.
    const QPointer<TCloudStorageWin> self(this);
    form->exec();
    if (!self)
        return nullptr;
    return FOAuthForm;
}

void TCloudStorageWin::AuthFormClosed(AuthDialog* Form)
{
    // FOnAuthFormClose may destroy this component. The guard tells every later step whether fields
    // may still be read.
    const QPointer<TCloudStorageWin> self(this);
    if (FOnAuthFormClose)
        FOnAuthFormClose(this);
    // The form comparison leaves the fields alone when they no longer refer to the window being
    // closed.
    if (self && FOAuthForm == Form) {
        FOAuthForm = nullptr;
        FBrowser = nullptr;
        FUsedBrowser = nullptr;
    }
    // The window frees itself on closing. When the handler destroyed this
    // component, its destructor has already deleted the window.
    if (self)
        delete Form;
}

void TCloudStorageWin::CloseAuthForm()
{
    if (FOAuthForm)
        FOAuthForm->close();
}

void TCloudStorageWin::FillTreeView(ITreeView* ATreeView)
{
    if (!ATreeView)
        return;
    ATreeView->clear();
    AddTreeItems(ATreeView, nullptr, Drive());
    // count() covers every level, so 0 means no node was added and there is nothing to select.
    if (ATreeView->count() > 0)
        ATreeView->selectFirst();
}

void TCloudStorageWin::AddTreeItems(ITreeView* ATreeView, ITreeView::Node* ParentNode, TCloudItems* Items)
{
    // A null Drive() or a missing folder list adds nothing.
    if (!Items)
        return;
    for (int i = 0; i < Items->Count(); ++i) {
        TCloudItem* item = Items->Items(i);
        ITreeView::Node* node = ATreeView->addChild(ParentNode, item->FileName(), item);
        // Without an image list no index is set. Folders get image 0, or 2 when expanded; other
        // items get 1 both normally and when selected.
        if (ATreeView->hasImageList()) {
            if (item->ItemType() == ciFolder) {
                ATreeView->setImageIndex(node, 0);
                ATreeView->setExpandedImageIndex(node, 2);
            } else {
                ATreeView->setImageIndex(node, 1);
                ATreeView->setSelectedIndex(node, 1);
            }
        }
        // Recurses as deep as the folder tree goes. A folder whose Folder() is null stays a leaf.
        if (item->ItemType() == ciFolder && item->Folder())
            AddTreeItems(ATreeView, node, item->Folder());
    }
}
