/*
 * Runs the component's full sign-in against the sandbox. With --auto-approve the sandbox answers
 * the authorize page with a redirect at once. That happens either inside the component's own
 * window, whose modal loop Connect waits on, or through an external browser played by a shell
 * script named by $BROWSER. Other tests close the window unanswered, check the locale suffix of
 * the authorize URL for several languages, and check that a missing key or a busy callback port
 * stops the flow early. Results are read through the fixture's counters, token store and log file
 * and the sandbox's request log.
 */
#include "SignInFixture.h"

#include "platform/AuthDialog.h"
#include "platform/Exception.h"
#include "platform/LoopbackListener.h"
#include "platform/Shell.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// The sandbox starts with --auto-approve, so the sign-in completes with a code without any user
// action.
class AutoApproveTest : public SignInFixture {
protected:
    QStringList sandboxArguments() const override { return {QStringLiteral("--auto-approve")}; }
};

QByteArray fileText(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares every second pixel in each direction with the top-left one; data that fails to load
// gives a zero-sized image, which counts as blank.
bool isBlank(const QByteArray& Png)
{
    const QImage image = QImage::fromData(Png);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

} // namespace

TEST_F(AutoApproveTest, WindowSignInExchangesTheCodeInsideTheModalLoop)
{
    EXPECT_FALSE(box->Connect()); // returns once the window has closed

    EXPECT_EQ(connected, 1);
    EXPECT_EQ(formClosed, 1);
    EXPECT_EQ(denied, 0);
    EXPECT_EQ(box->OAuthForm(), nullptr);
    const QString access = box->Token_Access();
    const QString code = box->Token_Auth();
    ASSERT_FALSE(access.isEmpty());
    ASSERT_FALSE(code.isEmpty());
    EXPECT_TRUE(box->TestTokens());

    // The store holds scrambled forms, never the tokens themselves.
    const QByteArray stored = fileText(tokenFile());
    // The key name is in the INI file but neither token appears there in plain form, while a fresh
    // component loading the store still recovers both.
    EXPECT_TRUE(stored.contains("ACCESS_TOKEN")) << stored.toStdString();
    EXPECT_FALSE(stored.contains(access.toUtf8()));
    EXPECT_FALSE(stored.contains(code.toUtf8()));
    EXPECT_EQ(storedTokens(), QStringList({access, code}));

    // Every value of the exchange travels in a form body, none in the URL.
    const QList<QJsonObject> exchanges = tokenRequests();
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(exchanges[0].value("target").toString(), "/oauth2/token");
    const QString body = exchanges[0].value("body").toString();
    // The expected redirect_uri is the percent-encoded callback URL, so its colons and slashes
    // appear escaped in the body.
    const QString redirect = QString::fromLatin1(QUrl::toPercentEncoding(box->App()->CallBackURL()));
    // Splitting the body on & and comparing whole fields makes each check exact: a field that only
    // begins with the expected text does not match.
    for (const QString& field : {QStringLiteral("grant_type=authorization_code"),
                                 QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(code)),
                                 QStringLiteral("client_id=orv-sandbox-key"),
                                 QStringLiteral("client_secret=orv-sandbox-secret"),
                                 QStringLiteral("redirect_uri=") + redirect})
        EXPECT_TRUE(body.split('&').contains(field)) << field.toStdString() << " missing from " << body.toStdString();
    // The form content type is searched in the whole serialised request entry rather than in one
    // named field.
    EXPECT_TRUE(QJsonDocument(exchanges[0]).toJson().contains("application/x-www-form-urlencoded"));

    // The log names the flow's steps but none of its secrets.
    const QString log = logText();
    EXPECT_TRUE(log.contains("AUTH URL: " + sandbox->baseUrl() + "/oauth2/authorize?client_id=orv-sandbox-key"));
    // Only the first four characters of the access token may appear in the log, followed by an
    // ellipsis.
    EXPECT_TRUE(log.contains("GOT ACCESS TOKENS: " + access.left(4) + "... / ")) << log.toStdString();
    // The application secret is checked too, so none of the three full secrets may appear anywhere
    // in the log.
    for (const QString& secret : {access, code, SandboxProcess::appSecret()})
        EXPECT_FALSE(log.contains(secret)) << "the log shows " << secret.toStdString();
}

TEST_F(SignInFixture, ClosingTheWindowBeforeTheRedirectLeavesTheComponentUnconnected)
{
    // A stale access token set beforehand must be gone after the sign-in that is then abandoned.
    box->SetToken_Access(QStringLiteral("stale"));
    QString loaded;
    QByteArray png;
    // Runs inside the modal loop: once the authorize page is shown, take its
    // picture and close the window as the user would.
    QTimer::singleShot(0, [&] {
        // A zero-time single shot fires only once an event loop runs, here the modal loop Connect
        // enters, so the window's browser already exists.
        ASSERT_NE(box->Browser(), nullptr);
        box->Browser()->setOnNavigateComplete([&](IAuthBrowser*, const QString& url) {
            // Only the first completed navigation is recorded; later ones are ignored.
            if (!loaded.isEmpty())
                return;
            loaded = url;
            // The page is painted some frames after it has loaded: take the
            // picture once it shows more than the blank background.
            auto* painted = new QTimer(box.get());
            // tries counts the polls: at 50 ms per poll and at most 100 tries the capture gives up
            // after about five seconds and keeps the last picture taken.
            QObject::connect(painted, &QTimer::timeout, [&, painted, tries = 0]() mutable {
                png = box->OAuthForm()->screenshotPng();
                if (isBlank(png) && ++tries < 100)
                    return;
                delete painted;
                // Closing the form ends the modal loop, so Connect returns.
                box->CloseAuthForm();
            });
            painted->start(50);
        });
    });
    EXPECT_FALSE(box->Connect());

    EXPECT_TRUE(loaded.startsWith(sandbox->baseUrl() + "/oauth2/authorize?client_id=orv-sandbox-key")) << loaded.toStdString();
    EXPECT_EQ(formClosed, 1);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(denied, 0);
    EXPECT_EQ(box->Browser(), nullptr);
    EXPECT_TRUE(box->Token_Access().isEmpty());
    // Nothing was stored: a fresh component loads an empty access token and an empty code.
    EXPECT_EQ(storedTokens(), QStringList({QString(), QString()}));

    // The picture is saved under ORV_ARTIFACT_DIR before the blank check, so it is kept even when
    // that check fails.
    QDir().mkpath(ORV_ARTIFACT_DIR);
    QFile artifact(QStringLiteral(ORV_ARTIFACT_DIR "/dropbox-authorize.png"));
    ASSERT_TRUE(artifact.open(QIODevice::WriteOnly));
    artifact.write(png);
    EXPECT_FALSE(isBlank(png)) << "the authorize page was never painted";
}

TEST_F(AutoApproveTest, ExternalBrowserSignInCompletesWhenTheMainLoopRuns)
{
    // The user's browser, named by $BROWSER: it fetches the page, follows the
    // redirect to the listener and keeps what it was shown.
    QTemporaryDir dir;
    const QString shown = dir.filePath(QStringLiteral("shown.html"));
    const QString script = dir.filePath(QStringLiteral("browser.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script fetches the URL passed as $1, follows redirects to the listener and writes to a
    // .part file that is renamed only on success, so the file existing means a complete page.
    file.write(QStringLiteral("#!/bin/sh\ncurl -sS -L --noproxy '*' --cacert '%1' \"$1\" > '%2.part' && mv '%2.part' '%2'\n")
                   .arg(sandbox->caFile(), shown)
                   .toUtf8());
    file.close();
    // Owner execute permission lets the component launch the script as the browser.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedBrowser = qgetenv("BROWSER");
    qputenv("BROWSER", script.toUtf8());
    box->SetExternalBrowser(true);

    EXPECT_FALSE(box->Connect()); // returns at once
    // Waiting here processes nothing, as the automation wait does.
    QDeadlineTimer deadline(60000);
    // Sleeping instead of processing events keeps queued main-thread work from running, so the
    // listener must answer without the main loop; the deadline caps the wait at 60 seconds.
    while (!QFile::exists(shown) && !deadline.hasExpired())
        QThread::msleep(20);
    qputenv("BROWSER", savedBrowser);
    QFile page(shown);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << "the browser never finished";
    EXPECT_EQ(page.readAll(), TDuvDropBox::kAuthorizedPage);
    // The listener has answered, but the code exchange is still queued for the main thread and has
    // not run.
    EXPECT_EQ(connected, 0) << "the completion ran before the main loop did";

    // Draining runs the queued exchange, which connects; no form was used, so no close is
    // reported.
    drainQueue();
    EXPECT_EQ(connected, 1);
    EXPECT_FALSE(box->Token_Access().isEmpty());
    EXPECT_EQ(formClosed, 0);
}

TEST_F(SignInFixture, AuthorizeUrlCarriesTheLocaleOfTheLanguage)
{
    RecordingBrowser browser;
    box->SetAuthBrowser(&browser);
    // The expected URL without a locale; the redirect_uri is the percent-encoded loopback address
    // with the callback port.
    const QString authorize = sandbox->baseUrl()
        + "/oauth2/authorize?client_id=orv-sandbox-key&response_type=code&redirect_uri=http%3A%2F%2F127.0.0.1%3A"
        + QString::number(box->App()->CallBackPort());
    // Each language maps to a locale suffix: dlDefault adds none, and dlIndonesian adds the locale
    // key with an empty value.
    const struct {
        TDropBoxLanguage language;
        const char* suffix;
    } cases[] = {{dlDefault, ""}, {dlEnglish, "&locale=en"}, {dlIndonesian, "&locale="}, {dlSpanish, "&locale=es"},
                 {dlKorean, "&locale=ko"}};
    uint16_t port = 0;
    for (const auto& c : cases) {
        box->SetLanguage(c.language);
        EXPECT_FALSE(box->Connect());
        // value(size - 1) is the last URL the browser was sent to, or an empty string if none was
        // recorded.
        EXPECT_EQ(browser.urls.value(browser.urls.size() - 1), authorize + c.suffix);
        // Each sign-in re-arms the one listener on the same port.
        if (port)
            EXPECT_EQ(box->ListenerPort(), port);
        port = box->ListenerPort();
        // A request to the re-armed listener shows it serves after each Connect.
        EXPECT_EQ(getFromListener(QStringLiteral("/favicon.ico")).status, 200);
    }
    // The log line ends in CRLF right after the URL without the locale, so all five sign-ins write
    // the same line.
    EXPECT_EQ(logText().count("AUTH URL: " + authorize + "\r\n"), 5);
}

TEST_F(SignInFixture, MissingKeyStopsTheSignInBeforeTheListenerOrTheStore)
{
    box->App()->SetKey(QString());
    box->SetToken_Access(QStringLiteral("kept"));
    try {
        // DoAuth throws before arming the listener or touching the tokens, so the port stays 0 and
        // the preset access token remains.
        box->DoAuth();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Missing application key");
    }
    EXPECT_EQ(box->ListenerPort(), 0);
    EXPECT_EQ(box->Token_Access(), "kept");
}

TEST_F(SignInFixture, BusyCallbackPortEndsTheSignInWithAnError)
{
    // Another listener holds a system-chosen port that the component is then told to use, so its
    // own bind fails; Connect throws and the browser is never sent anywhere.
    LoopbackListener other;
    other.start(0, [](const LoopbackListener::Request&, LoopbackListener::Response&) {});
    box->App()->SetCallBackPort(other.port());
    RecordingBrowser browser;
    box->SetAuthBrowser(&browser);
    EXPECT_THROW(box->Connect(), Exception);
    EXPECT_TRUE(browser.urls.isEmpty());
}
