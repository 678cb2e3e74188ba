/*
 * A web page that intercepts every callback that could open UI of its own: new windows are
 * refused, file choosers return nothing, and script dialogs are swallowed or answered no.
 * Permission requests are denied. Main-frame navigations go through an optional hook. Certificate
 * errors are settled in one slot against the CA bundle from the environment.
 */
#include "platform/authwindow/SilentWebPage.h"

#include "platform/authwindow/CaBundleTrust.h"

#include <QWebEngineCertificateError>

SilentWebPage::SilentWebPage(QWebEngineProfile* profile)
    : QWebEnginePage(profile)
{
    connect(this, &QWebEnginePage::certificateError, this, &SilentWebPage::onCertificateError);
    // Each permission request is answered at once as denied, so no prompt appears.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) { setFeaturePermission(origin, feature, PermissionDeniedByUser); });
}

void SilentWebPage::setNavigationHook(NavigationHook hook)
{
    m_navigationHook = std::move(hook);
}

bool SilentWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    // Sub-frame loads and pages with no hook are always allowed; only top-level navigations can be
    // cancelled.
    if (!isMainFrame || !m_navigationHook)
        return true;
    return m_navigationHook(url);
}

QWebEnginePage* SilentWebPage::createWindow(WebWindowType)
{
    // Returning null stops pop-ups and target=_blank links from opening anything.
    return nullptr;
}

QStringList SilentWebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    return {};
}

void SilentWebPage::javaScriptAlert(const QUrl&, const QString&) {}

bool SilentWebPage::javaScriptConfirm(const QUrl&, const QString&)
{
    return false;
}

bool SilentWebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

void SilentWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

void SilentWebPage::onCertificateError(const QWebEngineCertificateError& error)
{
    // Only "unknown issuer" may be overridden, and only for our own CAs; the
    // engine reports that error ahead of a bad name or date, which the chain
    // check looks at again.
    QWebEngineCertificateError answer = error;
    // The bundle file is read again for each error, so a changed ORV_CA_BUNDLE is picked up
    // without a restart.
    if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid && error.isOverridable()
        && cabundle::chainEndsAtCa(error.certificateChain(), error.url().host(), cabundle::configuredCas()))
        answer.acceptCertificate();
    else
        answer.rejectCertificate();
}
