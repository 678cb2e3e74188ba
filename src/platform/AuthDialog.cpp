/*
 * Wraps an IAuthWindow built by the browser module. Every call is forwarded only while the window
 * exists and returns an empty value afterwards. The shared m_alive flag lets exec() notice that
 * the destructor ran while the modal loop or the close handler was still on the stack; exec() then
 * returns without touching members. When exec() ends normally, it runs the close handler, then
 * deletes the window and nulls it. After that browser() is null and every setter does nothing.
 */
#include "platform/AuthDialog.h"

#include "platform/AuthWindowModule.h"

AuthDialog::AuthDialog()
    : m_window(authwindowmodule::createWindow().release())
    , m_alive(std::make_shared<bool>(true))
{
}

AuthDialog::~AuthDialog()
{
    *m_alive = false;
    // Deleting the window inside its exec() ends that loop; exec() sees the
    // flag and touches nothing of ours afterwards.
    delete m_window;
}

IAuthBrowser* AuthDialog::browser() const
{
    return m_window ? m_window->browser() : nullptr;
}

void AuthDialog::setCaption(const QString& caption)
{
    if (m_window)
        m_window->setCaption(caption);
}

void AuthDialog::setSize(int width, int height)
{
    if (m_window)
        m_window->setSize(width, height);
}

void AuthDialog::centreOnScreen()
{
    if (m_window)
        m_window->centreOnScreen();
}

QString AuthDialog::caption() const
{
    return m_window ? m_window->caption() : QString();
}

QRect AuthDialog::geometry() const
{
    return m_window ? m_window->geometry() : QRect();
}

QRect AuthDialog::frameGeometry() const
{
    return m_window ? m_window->frameGeometry() : QRect();
}

void AuthDialog::setOnClose(std::function<void()> handler)
{
    m_onClose = std::move(handler);
}

void AuthDialog::exec()
{
    if (!m_window)
        return;
    // This local copy keeps the flag readable even after the object, and its m_alive, are gone.
    const std::shared_ptr<bool> alive = m_alive;
    m_window->exec();
    if (!*alive)
        return;
    // A copy: the handler may destroy this object and with it m_onClose.
    const std::function<void()> onClose = m_onClose;
    if (onClose)
        onClose();
    if (!*alive)
        return;
    delete m_window;
    // Nulling the pointer makes a second exec() return at once and turns later calls into no-ops.
    m_window = nullptr;
}

void AuthDialog::close()
{
    if (m_window)
        m_window->close();
}

bool AuthDialog::isOpen() const
{
    return m_window && m_window->isOpen();
}

QByteArray AuthDialog::screenshotPng() const
{
    return m_window ? m_window->screenshotPng() : QByteArray();
}
