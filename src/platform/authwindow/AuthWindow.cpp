/*
 * Implements IAuthWindow by forwarding each call to one BrowserDialog. The dialog is created with
 * this object and deleted with it. The dialog also serves as the IAuthBrowser that callers
 * navigate. The exported C function lets a loader create the window without linking to the class.
 */
#include "platform/authwindow/AuthWindow.h"

#include "platform/authwindow/BrowserDialog.h"

#include <QBuffer>
#include <QPixmap>

AuthWindow::AuthWindow()
    : m_dialog(new BrowserDialog())
{
}

AuthWindow::~AuthWindow()
{
    // Deleting a dialog inside its exec() ends that loop.
    delete m_dialog;
}

IAuthBrowser* AuthWindow::browser()
{
    return m_dialog;
}

void AuthWindow::setCaption(const QString& caption)
{
    m_dialog->setWindowTitle(caption);
}

QString AuthWindow::caption() const
{
    return m_dialog->windowTitle();
}

void AuthWindow::setSize(int width, int height)
{
    m_dialog->resize(width, height);
}

void AuthWindow::centreOnScreen()
{
    m_dialog->centreOnScreen();
}

QRect AuthWindow::geometry() const
{
    return m_dialog->geometry();
}

QRect AuthWindow::frameGeometry() const
{
    return m_dialog->frameGeometry();
}

void AuthWindow::exec()
{
    // Nothing after the loop: this object may be gone by then.
    m_dialog->exec();
}

void AuthWindow::close()
{
    if (m_dialog->isVisible())
        m_dialog->close();
}

bool AuthWindow::isOpen() const
{
    return m_dialog->isVisible();
}

// Renders the dialog's current contents with grab() and encodes them as PNG into an in-memory
// buffer; the byte array is filled through the buffer.
QByteArray AuthWindow::screenshotPng() const
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    m_dialog->grab().save(&buffer, "PNG");
    return png;
}

// An unmangled, exported factory for a loader to resolve by name; the returned window is not kept
// anywhere in this module.
extern "C" Q_DECL_EXPORT IAuthWindow* orvCreateAuthWindow()
{
    return new AuthWindow();
}
