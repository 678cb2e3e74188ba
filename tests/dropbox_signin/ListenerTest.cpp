/*
 * Exercises the sign-in component's loopback listener directly, with a RecordingBrowser set so
 * that Connect only arms the listener and hands the authorize URL to the browser. Each test then
 * plays the redirect itself, through getFromListener or raw socket bytes. It runs the main-thread
 * queue with drainQueue so queued completions take place. It then checks the reply page, the
 * connected and denied counters and the token requests the sandbox logged. SetUp must call the
 * fixture's SetUp first, since box only exists after it.
 */
#include "SignInFixture.h"

#include "platform/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The listener runs, no window: redirects are sent by the test itself.
class ListenerTest : public SignInFixture {
protected:
    void SetUp() override
    {
        SignInFixture::SetUp();
        // A failed ASSERT in the fixture's SetUp can leave the sandbox down or box unset, so
        // returning here keeps the lines below from using them.
        if (HasFatalFailure())
            return;
        box->SetAuthBrowser(&browser);
        // No tokens exist yet, so Connect is expected to return false while the sign-in stays
        // pending on the listener, which the port check then shows is bound.
        EXPECT_FALSE(box->Connect());
        ASSERT_NE(box->ListenerPort(), 0);
    }

    RecordingBrowser browser;
};

// Writes Bytes to the listener and reads whatever comes back until it closes.
QByteArray rawExchange(uint16_t Port, const QByteArray& Bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray reply;
    // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE in the test process; a
    // short send skips the read entirely.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::send(fd, Bytes.constData(), std::size_t(Bytes.size()), MSG_NOSIGNAL) == Bytes.size()) {
        ::shutdown(fd, SHUT_WR);
        // Half-closing the write side tells the listener the request is complete; reading until
        // recv returns 0 or an error collects the whole reply, or nothing if the listener dropped
        // the connection.
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, n);
    }
    ::close(fd);
    // Failures are not reported: a failed connect or send simply yields an empty reply.
    return reply;
}

} // namespace

TEST_F(ListenerTest, RedirectsWithoutAUsableCode)
{
    // external selects the external-browser mode, denied is the expected OnAccessDenied count and
    // page the expected body; for example an empty code counts one denial in both modes, but only
    // the external browser is shown the failure page.
    const struct {
        const char* target;
        bool external;
        int denied;
        QByteArray page;
    } cases[] = {
        {"/?error=access_denied", false, 1, LoopbackListener::kDefaultPage},
        // A refusal with a description is not recognised: the user closes the window.
        {"/?error=access_denied&error_description=x", false, 0, LoopbackListener::kDefaultPage},
        {"/?code=", false, 1, LoopbackListener::kDefaultPage},
        {"/?code=", true, 1, TDuvDropBox::kFailedPage},
        {"/favicon.ico", false, 0, LoopbackListener::kDefaultPage},
        {"/favicon.ico", true, 0, LoopbackListener::kDefaultPage},
    };
    // denied is reset for each case so the count is per redirect, while connected is checked once
    // after the loop because no case may connect.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.external ? " (external browser)" : ""));
        box->SetExternalBrowser(c.external);
        denied = 0;
        const ListenerReply reply = getFromListener(QString::fromLatin1(c.target));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, c.page);
        EXPECT_EQ(reply.connection, "close");
        // The denial is counted only after the queued main-thread work has run, so the queue is
        // drained before the check.
        drainQueue();
        EXPECT_EQ(denied, c.denied);
    }
    EXPECT_EQ(connected, 0);
    EXPECT_TRUE(tokenRequests().isEmpty());
}

TEST_F(ListenerTest, RefusedCodeIsNoConnection)
{
    box->SetExternalBrowser(true);
    // The sandbox never issued this code, so the exchange is refused: the code is still kept as
    // Token_Auth, but no access token or OnConnected follows and the log records the refusal
    // reason.
    const ListenerReply reply = getFromListener(QStringLiteral("/?code=not-issued"));
    EXPECT_EQ(reply.body, TDuvDropBox::kAuthorizedPage);
    drainQueue();
    ASSERT_EQ(tokenRequests().size(), 1);
    EXPECT_EQ(box->Token_Auth(), "not-issued");
    EXPECT_EQ(connected, 0);
    EXPECT_TRUE(box->Token_Access().isEmpty());
    EXPECT_TRUE(logText().contains("TOKEN EXCHANGE REFUSED: invalid_grant")) << logText().toStdString();
}

TEST_F(ListenerTest, SecondRedirectWhileAnExchangeIsPendingIsAnsweredAndIgnored)
{
    EXPECT_EQ(getFromListener(QStringLiteral("/?code=first")).status, 200);
    // The second redirect arrives while the first exchange is still queued; it gets a 200 but
    // starts no exchange, so only the first code reaches the token endpoint.
    EXPECT_EQ(getFromListener(QStringLiteral("/?code=second")).status, 200);
    drainQueue();
    const QList<QJsonObject> exchanges = tokenRequests();
    ASSERT_EQ(exchanges.size(), 1);
    // The trailing & pins the match to the whole code value, so a longer code that begins with
    // first cannot match.
    EXPECT_TRUE(exchanges[0].value("body").toString().contains("code=first&"));
    EXPECT_EQ(box->Token_Auth(), "first");

    // Once that one is done, the next redirect is served again.
    EXPECT_EQ(getFromListener(QStringLiteral("/?code=third")).status, 200);
    drainQueue();
    EXPECT_EQ(tokenRequests().size(), 2);
}

TEST_F(ListenerTest, GarbageBytesLeaveTheListenerServing)
{
    const uint16_t port = box->ListenerPort();
    // Three malformed inputs: binary bytes, 70000 bytes with no line end, and a request line with
    // bad percent escapes; their replies are ignored, and the normal request after them must still
    // be served without any connect or denial.
    rawExchange(port, QByteArray("\x00\x01\xff garbage \r\n\r\n", 17));
    rawExchange(port, QByteArray(70000, 'G'));
    rawExchange(port, "GET /?code=%ZZ%%\r\n\r\n");
    EXPECT_EQ(getFromListener(QStringLiteral("/favicon.ico")).status, 200);
    drainQueue();
    EXPECT_EQ(connected + denied, 0);
}

TEST_F(ListenerTest, DestroyedComponentStopsItsListenerAndDropsItsQueuedWork)
{
    const uint16_t port = box->ListenerPort();
    EXPECT_EQ(getFromListener(QStringLiteral("/?code=late"), port).status, 200);
    // Destroying the component while its exchange is queued must drop that work, so draining sends
    // no token request; the old port then refuses connections, which getFromListener reports as
    // status 0.
    box.reset(); // the exchange is still queued
    drainQueue();
    EXPECT_TRUE(tokenRequests().isEmpty());
    EXPECT_EQ(getFromListener(QStringLiteral("/?code=later"), port).status, 0);
}
