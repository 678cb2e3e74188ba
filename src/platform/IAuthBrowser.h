#pragma once

#include <QString>

#include <functional>

// The embedded browser a sign-in is shown in: the one of the authorization
// window, or one the application supplies. The cloud code sees only this.
class IAuthBrowser {
public:
    // Called before each top-level navigation, server redirects included;
    // setting Cancel to true stops that navigation.
    using BeforeNavigate = std::function<void(IAuthBrowser* Browser, const QString& URL, bool& Cancel)>;
    // Called when a top-level navigation has ended — loaded, failed, or stopped
    // (a cancelled one among them) — with its URL.
    using NavigateComplete = std::function<void(IAuthBrowser* Browser, const QString& URL)>;

    virtual ~IAuthBrowser() = default;

    virtual void navigate(const QString& url) = 0;
    virtual void setOnBeforeNavigate(BeforeNavigate handler) = 0;
    virtual void setOnNavigateComplete(NavigateComplete handler) = 0;
};
