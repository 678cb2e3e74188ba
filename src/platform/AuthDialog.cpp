#include "platform/AuthDialog.h"

#include "platform/SilentWebPage.h"

#include <QBuffer>
#include <QDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

// The window is also the browser the cloud code navigates.
class AuthDialog::Window : public QDialog, public IAuthBrowser {
public:
    Window()
        // No storage name: an off-the-record profile, so no cookie or cache of
        // one sign-in outlives the window.
        : m_profile(new QWebEngineProfile())
        , m_page(std::make_unique<SilentWebPage>(m_profile))
        , m_view(new QWebEngineView(this))
    {
        m_view->setPage(m_page.get());
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);

        m_page->setNavigationHook([this](const QUrl& url) {
            bool cancel = false;
            if (m_beforeNavigate)
                m_beforeNavigate(this, url.toString(), cancel);
            return !cancel;
        });
        connect(m_page.get(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus && m_navigateComplete)
                m_navigateComplete(this, info.url().toString());
        });
    }

    ~Window() override
    {
        // The engine wants the page gone before its profile.
        delete m_view;
        m_page.reset();
        delete m_profile;
    }

    void centreOnScreen()
    {
        m_centred = true;
        placeInCentre();
    }

    void navigate(const QString& url) override { m_page->load(QUrl(url)); }
    void setOnBeforeNavigate(BeforeNavigate handler) override { m_beforeNavigate = std::move(handler); }
    void setOnNavigateComplete(NavigateComplete handler) override { m_navigateComplete = std::move(handler); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        // The frame's size is known only once the window is on screen.
        if (m_centred)
            QMetaObject::invokeMethod(this, [this] { placeInCentre(); }, Qt::QueuedConnection);
    }

private:
    void placeInCentre()
    {
        const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!shownOn)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(shownOn->availableGeometry().center());
        move(frame.topLeft());
    }

    bool m_centred = false;
    QWebEngineProfile* m_profile;
    std::unique_ptr<SilentWebPage> m_page;
    QWebEngineView* m_view;
    BeforeNavigate m_beforeNavigate;
    NavigateComplete m_navigateComplete;
};

AuthDialog::AuthDialog()
    : m_window(new Window())
    , m_alive(std::make_shared<bool>(true))
{
}

AuthDialog::~AuthDialog()
{
    *m_alive = false;
    // Deleting a dialog inside its exec() ends that loop; exec() sees the
    // flag and touches nothing of ours afterwards.
    delete m_window;
}

IAuthBrowser* AuthDialog::browser() const
{
    return m_window;
}

void AuthDialog::setCaption(const QString& caption)
{
    if (m_window)
        m_window->setWindowTitle(caption);
}

void AuthDialog::setSize(int width, int height)
{
    if (m_window)
        m_window->resize(width, height);
}

void AuthDialog::centreOnScreen()
{
    if (m_window)
        m_window->centreOnScreen();
}

QString AuthDialog::caption() const
{
    return m_window ? m_window->windowTitle() : QString();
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
    m_window = nullptr;
}

void AuthDialog::close()
{
    if (m_window && m_window->isVisible())
        m_window->close();
}

bool AuthDialog::isOpen() const
{
    return m_window && m_window->isVisible();
}

QByteArray AuthDialog::screenshotPng() const
{
    if (!m_window)
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    m_window->grab().save(&buffer, "PNG");
    return png;
}
