/*
 * Declares the sign-in window as an IAuthWindow, with copying disabled, so that exactly one owner
 * deletes its single dialog.
 */
#pragma once

#include "platform/IAuthWindow.h"

class BrowserDialog;

// The module's sign-in window: a browser dialog behind the small interface
// that AuthDialog drives.
class AuthWindow : public IAuthWindow {
public:
    AuthWindow();
    ~AuthWindow() override;
    AuthWindow(const AuthWindow&) = delete;
    AuthWindow& operator=(const AuthWindow&) = delete;

    IAuthBrowser* browser() override;
    void setCaption(const QString& caption) override;
    QString caption() const override;
    void setSize(int width, int height) override;
    void centreOnScreen() override;
    QRect geometry() const override;
    QRect frameGeometry() const override;
    void exec() override;
    void close() override;
    bool isOpen() const override;
    QByteArray screenshotPng() const override;

private:
    // Created in the constructor and deleted in the destructor; never null in between.
    BrowserDialog* m_dialog;
};
