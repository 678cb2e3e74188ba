#pragma once

#include "platform/IAuthBrowser.h"

#include <QDialog>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;
class SilentWebPage;

// A top-level window holding nothing but a silent browser with a private,
// off-the-record profile; the window is also the browser the cloud code navigates.
class BrowserDialog : public QDialog, public IAuthBrowser {
public:
    BrowserDialog();
    ~BrowserDialog() override;

    void centreOnScreen();

    void navigate(const QString& url) override;
    void setOnBeforeNavigate(BeforeNavigate handler) override;
    void setOnNavigateComplete(NavigateComplete handler) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void placeInCentre();

    bool m_centred = false;
    QWebEngineProfile* m_profile;
    std::unique_ptr<SilentWebPage> m_page;
    QWebEngineView* m_view;
    BeforeNavigate m_beforeNavigate;
    NavigateComplete m_navigateComplete;
};
