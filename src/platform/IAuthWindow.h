#pragma once

#include "platform/IAuthBrowser.h"

#include <QByteArray>
#include <QRect>
#include <QString>

// The sign-in window as the browser module builds it. The module is loaded
// only when a sign-in needs a window, so that processes that never show one
// do not carry the browser engine's libraries; AuthDialog is its one user.
class IAuthWindow {
public:
    virtual ~IAuthWindow() = default;

    virtual IAuthBrowser* browser() = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual QString caption() const = 0;
    virtual void setSize(int width, int height) = 0;
    virtual void centreOnScreen() = 0;
    virtual QRect geometry() const = 0;
    virtual QRect frameGeometry() const = 0;
    // Shows the window modally and returns when it has closed. The window may
    // be deleted while this runs; it then touches nothing of its own on return.
    virtual void exec() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QByteArray screenshotPng() const = 0;
};

// The module's one entry point: a new window, owned by the caller.
extern "C" {
using CreateAuthWindowFunction = IAuthWindow* (*)();
}
inline constexpr char kCreateAuthWindowSymbol[] = "orvCreateAuthWindow";
