#include "TestCertificates.h"

#include "platform/AuthDialog.h"
#include "platform/authwindow/CaBundleTrust.h"
#include "platform/MainThread.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSslCertificate>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A small HTTPS site on 127.0.0.1 that counts the requests of each path.
class TestSite {
public:
    // Answers every GET path with page() and serves on a free loopback port in its own thread; the
    // constructor returns only after the server is running, so url() can be used at once.
    TestSite(const QString& cert, const QString& key)
        : m_server(cert.toStdString().c_str(), key.toStdString().c_str())
    {
        m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_mutex);
                // Counted under the mutex because the handler runs on server threads while the
                // test calls hits().
                ++m_hits[req.path];
            }
            res.set_content(page(req.path), "text/html");
        });
        // Connections the browser keeps would hold up stop() at the end.
        m_server.set_keep_alive_max_count(1);
        // The port chosen here is the one url() embeds.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }

    // stop() makes listen_after_bind return, after which the thread can be joined.
    ~TestSite()
    {
        m_server.stop();
        m_thread.join();
    }

    QString url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path); }

    // operator[] inserts zero for an unseen path, so a path never requested reads 0.
    int hits(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        return m_hits[path];
    }

private:
    // / shows alert and confirm and then moves to /after with the confirm answer; /hop redirects
    // to /second; any other path is echoed back in a heading.
    static std::string page(const std::string& path)
    {
        if (path == "/")
            // Script dialogs that a silent browser answers without showing anything.
            return "<html><head><title>Sign in</title></head><body style='font-family:sans-serif'>"
                   "<h1>OrvCloudStorage</h1><p>Allow access to your files?</p>"
                   "<script>alert('hello'); var ok = confirm('sure?');"
                   "location.href = '/after?confirm=' + ok;</script></body></html>";
        if (path == "/hop")
            return "<html><body><script>location.href = '/second';</script></body></html>";
        return "<html><body><h1>" + path + "</h1></body></html>";
    }

    httplib::SSLServer m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, int> m_hits;
};

class AuthDialogTest : public ::testing::Test {
protected:
    // Runs once for the suite; the certificate folder is named after the process id, and the CA
    // bundle variable is set before the first dialog is created.
    static void SetUpTestSuite()
    {
        const QString folder = QDir::tempPath() + QStringLiteral("/orv-signin-certs-%1").arg(QCoreApplication::applicationPid());
        certs = TestCertificates::make(folder);
        ASSERT_FALSE(certs.caPem.isEmpty()) << "openssl could not make the test certificates";
        qputenv("ORV_CA_BUNDLE", certs.caPem.toUtf8());
        site = std::make_unique<TestSite>(certs.serverPem, certs.serverKey);
        rogueSite = std::make_unique<TestSite>(certs.rogueServerPem, certs.rogueServerKey);
    }

    // Stops both servers before deleting the folder that holds their certificates.
    static void TearDownTestSuite()
    {
        site.reset();
        rogueSite.reset();
        QDir(QFileInfo(certs.caPem).absolutePath()).removeRecursively();
    }

    // Counts visible top-level widgets, used to show that the page's script dialogs opened no
    // window.
    static int visibleTopLevelWindows()
    {
        int visible = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            visible += widget->isVisible() ? 1 : 0;
        return visible;
    }

    static TestCertificates certs;
    static std::unique_ptr<TestSite> site;
    static std::unique_ptr<TestSite> rogueSite;
};

TestCertificates AuthDialogTest::certs;
std::unique_ptr<TestSite> AuthDialogTest::site;
std::unique_ptr<TestSite> AuthDialogTest::rogueSite;

TEST_F(AuthDialogTest, TrustsOnlyChainsThatEndAtTheConfiguredCa)
{
    const auto ca = QSslCertificate::fromPath(certs.caPem);
    const auto server = QSslCertificate::fromPath(certs.serverPem);
    const auto rogue = QSslCertificate::fromPath(certs.rogueServerPem);
    ASSERT_EQ(ca.size(), 1);
    struct Case {
        const char* name;
        QList<QSslCertificate> chain;
        QString host;
        QList<QSslCertificate> cas;
        bool trusted;
    };
    const Case cases[] = {
        {"server for its IP", server, "127.0.0.1", ca, true},
        {"server for its DNS name", server, "localhost", ca, true},
        {"server that also sends the root", server + ca, "127.0.0.1", ca, true},
        {"another host", server, "example.com", ca, false},
        {"same CA name, other key", rogue, "127.0.0.1", ca, false},
        {"no CA configured", server, "127.0.0.1", {}, false},
        {"the CA itself", ca, "127.0.0.1", ca, false},
    };
    // Each row gives a chain, the host it must match and the configured CAs; the rogue certificate
    // claims the CA's name but is signed with another key, and a chain of only the CA itself is
    // rejected as well.
    for (const Case& c : cases)
        EXPECT_EQ(cabundle::chainEndsAtCa(c.chain, c.host, c.cas), c.trusted) << c.name;
}

TEST_F(AuthDialogTest, ShowsTheHttpsPageSilentlyCentredAndClosesFromQueuedWork)
{
    AuthDialog dialog;
    dialog.setCaption("Authorize");
    dialog.setSize(600, 400);
    dialog.centreOnScreen();
    EXPECT_EQ(dialog.caption(), "Authorize");

    QStringList completed;
    int closes = 0;
    int windowsShown = 0;
    QRect client;
    QRect frame;
    QByteArray png;
    // Fires for each finished navigation; only /after, reached once the script's dialogs are
    // answered, triggers the measurements and the close.
    dialog.browser()->setOnNavigateComplete([&](IAuthBrowser* browser, const QString& url) {
        EXPECT_EQ(browser, dialog.browser());
        completed << url;
        if (!url.contains("/after"))
            return;
        windowsShown = visibleTopLevelWindows();
        client = dialog.geometry();
        frame = dialog.frameGeometry();
        // Taken while the dialog is still open; after closing, screenshotPng returns an empty
        // array.
        png = dialog.screenshotPng();
        // As a listener thread does: the close is queued and runs in the modal loop.
        std::thread([&] { mainthread::post([&] { dialog.close(); }); }).join();
    });
    // Runs when the window closes, by which point isOpen already reports false.
    dialog.setOnClose([&] {
        ++closes;
        EXPECT_FALSE(dialog.isOpen());
    });
    dialog.browser()->navigate(site->url("/"));
    // Blocks in the modal loop until the posted close runs.
    dialog.exec();

    // The silent browser answers confirm with false, so the last URL ends in confirm=false.
    EXPECT_EQ(completed.value(completed.size() - 1), site->url("/after?confirm=false"));
    EXPECT_EQ(windowsShown, 1) << "the page put up a window of its own";
    EXPECT_EQ(client.size(), QSize(600, 400));
    EXPECT_EQ(frame.center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_EQ(closes, 1);
    // The page was fetched exactly once.
    EXPECT_EQ(site->hits("/"), 1);
    // Closing releases the browser, so browser() is null afterwards.
    EXPECT_EQ(dialog.browser(), nullptr);
    EXPECT_TRUE(dialog.screenshotPng().isEmpty());
    dialog.close(); // harmless once closed

    ASSERT_FALSE(png.isEmpty());
    // The screenshot is saved as a build artefact under ORV_ARTIFACT_DIR.
    QDir().mkpath(ORV_ARTIFACT_DIR);
    QFile artifact(QStringLiteral(ORV_ARTIFACT_DIR "/auth-dialog.png"));
    ASSERT_TRUE(artifact.open(QIODevice::WriteOnly));
    artifact.write(png);
}

TEST_F(AuthDialogTest, RefusesAServerOfAnotherCaWithTheSameName)
{
    AuthDialog dialog;
    QStringList completed;
    // The callback closes the dialog on the first completion it sees.
    dialog.browser()->setOnNavigateComplete([&](IAuthBrowser*, const QString& url) {
        completed << url;
        dialog.close();
    });
    dialog.browser()->navigate(rogueSite->url("/"));
    dialog.exec();
    // The navigation to the rogue site still completes, once and with its URL, but the certificate
    // is refused before any request is sent, so the server counts no hit.
    EXPECT_EQ(completed, QStringList{rogueSite->url("/")});
    EXPECT_EQ(rogueSite->hits("/"), 0);
}

TEST_F(AuthDialogTest, BeforeNavigateCanCancelANavigation)
{
    AuthDialog dialog;
    QStringList asked;
    QStringList ended;
    // Cancels only /second, so /hop loads and the redirect its script starts is stopped.
    dialog.browser()->setOnBeforeNavigate([&](IAuthBrowser*, const QString& url, bool& cancel) {
        asked << url;
        cancel = url.endsWith("/second");
    });
    // The cancelled navigation ends as well, which is when it is safe to look.
    dialog.browser()->setOnNavigateComplete([&](IAuthBrowser*, const QString& url) {
        ended << url;
        if (url.endsWith("/second"))
            dialog.close();
    });
    dialog.browser()->navigate(site->url("/hop"));
    dialog.exec();
    EXPECT_EQ(asked, (QStringList{site->url("/hop"), site->url("/second")}));
    EXPECT_EQ(ended.value(ended.size() - 1), site->url("/second"));
    EXPECT_EQ(site->hits("/hop"), 1);
    // /hop was fetched once, and the cancelled /second never reached the server.
    EXPECT_EQ(site->hits("/second"), 0);
}

TEST_F(AuthDialogTest, DestroyingTheOpenWindowEndsItsLoopWithoutTheCloseHandler)
{
    auto dialog = std::make_unique<AuthDialog>();
    int closes = 0;
    dialog->setOnClose([&] { ++closes; });
    dialog->browser()->setOnNavigateComplete([&](IAuthBrowser*, const QString&) {
        // The dialog is destroyed from posted work while exec is still running.
        mainthread::post([&] { dialog.reset(); });
    });
    dialog->browser()->navigate(site->url("/destroy"));
    // exec is called through a copied pointer, because dialog is reset while exec runs; the loop
    // must end with no close handler call and no visible window.
    AuthDialog* raw = dialog.get();
    raw->exec();
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(visibleTopLevelWindows(), 0);
}

TEST_F(AuthDialogTest, TheCloseHandlerMayDestroyTheWindowObject)
{
    auto dialog = std::make_unique<AuthDialog>();
    int closes = 0;
    dialog->setOnClose([&] {
        ++closes;
        // The unique_ptr is reset from inside the close handler; exec must still return.
        dialog.reset();
    });
    dialog->browser()->setOnNavigateComplete([&](IAuthBrowser*, const QString&) {
        // The check skips the close once the close handler has reset the pointer.
        if (dialog)
            dialog->close();
    });
    dialog->browser()->navigate(site->url("/closing"));
    dialog.get()->exec();
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(closes, 1);
}

} // namespace

int main(int argc, char** argv)
{
    // Runs before the QApplication is constructed.
    testenv::prepareWindows();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
