#pragma once

#include "platform/IAuthBrowser.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class IAuthWindow;

// The modal sign-in window: a top-level window holding nothing but a silent
// browser with a private, off-the-record profile. It belongs to the main thread.
class AuthDialog {
public:
    // Builds the window and its browser, not shown yet. Throws Exception when
    // the browser module cannot be loaded, or when Qt::AA_ShareOpenGLContexts
    // was not set before the application object (the engine needs it).
    AuthDialog();
    // Destroys the window, also while exec() is running (exec() then returns
    // without calling the close handler).
    ~AuthDialog();
    AuthDialog(const AuthDialog&) = delete;
    AuthDialog& operator=(const AuthDialog&) = delete;

    // The window's browser; null once the window has closed.
    IAuthBrowser* browser() const;

    void setCaption(const QString& caption);
    void setSize(int width, int height);
    void centreOnScreen();
    QString caption() const;
    // The window's client area in screen coordinates, and the window with its frame.
    QRect geometry() const;
    QRect frameGeometry() const;

    // Called once when the window has closed, whichever way it closed, after
    // the modal loop has ended and before the window is destroyed. It may
    // destroy this object.
    void setOnClose(std::function<void()> handler);

    // Shows the window modally and returns when it has closed. Work queued for
    // the main thread (mainthread::post) runs inside this loop. Afterwards the
    // window and its browser are gone.
    void exec();

    // Asks an open window to close, as its close button does; nothing otherwise.
    void close();
    bool isOpen() const;

    // The window as shown, as PNG bytes; empty once the window has closed.
    QByteArray screenshotPng() const;

private:
    // The window of the browser module, loaded on first construction.
    IAuthWindow* m_window = nullptr;
    std::function<void()> m_onClose;
    std::shared_ptr<bool> m_alive;
};
