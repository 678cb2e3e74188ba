/*
 * Builds a frameless-content dialog whose only child is a web view on a SilentWebPage with its own
 * off-the-record profile. Navigation requests from the page pass through the before-navigate
 * handler, which may cancel them. Load outcomes reach the navigate-complete handler. Centring is
 * done once on request and repeated after the window is shown, when its frame size is known.
 */
#include "platform/authwindow/BrowserDialog.h"

#include "platform/authwindow/SilentWebPage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

BrowserDialog::BrowserDialog()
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

    // The handler reports a cancel by setting the flag; with no handler set, or when the handler
    // leaves the flag false, the navigation goes ahead.
    m_page->setNavigationHook([this](const QUrl& url) {
        bool cancel = false;
        if (m_beforeNavigate)
            m_beforeNavigate(this, url.toString(), cancel);
        return !cancel;
    });
    // Every status except LoadStarted is reported: succeeded, stopped and failed. As a result,
    // each load ends in one completion call whatever its outcome.
    connect(m_page.get(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus && m_navigateComplete)
            m_navigateComplete(this, info.url().toString());
    });
}

BrowserDialog::~BrowserDialog()
{
    // The engine wants the page gone before its profile.
    delete m_view;
    m_page.reset();
    delete m_profile;
}

void BrowserDialog::centreOnScreen()
{
    m_centred = true;
    placeInCentre();
}

void BrowserDialog::navigate(const QString& url)
{
    m_page->load(QUrl(url));
}

void BrowserDialog::setOnBeforeNavigate(BeforeNavigate handler)
{
    m_beforeNavigate = std::move(handler);
}

void BrowserDialog::setOnNavigateComplete(NavigateComplete handler)
{
    m_navigateComplete = std::move(handler);
}

void BrowserDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame's size is known only once the window is on screen.
    if (m_centred)
        QMetaObject::invokeMethod(this, [this] { placeInCentre(); }, Qt::QueuedConnection);
}

void BrowserDialog::placeInCentre()
{
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shownOn)
        return;
    // Centres the outer frame, title bar included, on the screen's available area, which excludes
    // task bars.
    QRect frame = frameGeometry();
    frame.moveCenter(shownOn->availableGeometry().center());
    move(frame.topLeft());
}
