#pragma once

#include <QWebEnginePage>

#include <functional>

class QWebEngineCertificateError;

// A web page that never puts up a window of its own: script dialogs, file
// pickers, pop-ups and permission prompts are answered quietly. A certificate
// that the engine does not know is accepted only when it chains to a CA of
// ORV_CA_BUNDLE; every other certificate error is refused.
class SilentWebPage : public QWebEnginePage {
public:
    using NavigationHook = std::function<bool(const QUrl& url)>; // false cancels

    explicit SilentWebPage(QWebEngineProfile* profile);

    void setNavigationHook(NavigationHook hook);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    void onCertificateError(const QWebEngineCertificateError& error);

    NavigationHook m_navigationHook;
};
