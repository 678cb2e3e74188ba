/*
 * Tests TOrvCloudStorageCom, whose methods take the connection arguments plus in/out tokens and
 * connect through the fixture's TfrmMain; the file methods then run one operation. An injected
 * sleeper stands in for the wait between connection polls, so the tests count the polls instead of
 * sleeping.
 */
#include "ControllerFixture.h"

#include "app/TOrvCloudStorageCom.h"
#include "platform/Exception.h"

namespace {

// The automation class with a sleeper that only counts: the wait is counted, not waited.
class Automation : public ControllerFixture {
protected:
    int sleeps = 0;
    // Each poll must ask for 1000 ms; the tests reset the count per case.
    TOrvCloudStorageCom com{frmMain, [this](int ms) {
                                EXPECT_EQ(ms, 1000);
                                ++sleeps;
                            }};
    QString access = QStringLiteral("in-access");
    QString auth = QStringLiteral("in-auth");
};

TEST_F(Automation, NotConnectedInTimeWaitsItsPollsThenReportsTheFailure)
{
    // Without a connection, each file method polls 10 times and returns an empty string, while
    // login polls 300 times and returns "0". The storage never accepts the tokens here, so every
    // case runs to its limit.
    const struct { const char* method; int polls; const char* ret; } cases[] = {
        {"upload", 10, ""}, {"download", 10, ""}, {"link", 10, ""}, {"delete", 10, ""}, {"login", 300, "0"}};
    for (const auto& c : cases) {
        sleeps = 0;
        const QString method = QString::fromLatin1(c.method);
        QString ret;
        if (method == QLatin1String("login"))
            ret = com.OrvLogin(QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("s"), access, auth);
        else if (method == QLatin1String("upload"))
            ret = com.OrvUploadFile(QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("s"), access, auth,
                                    QStringLiteral("Docs"), localFile(QStringLiteral("a.txt")));
        else if (method == QLatin1String("download"))
            ret = com.OrvDownloadFile(QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("s"), access, auth,
                                      QStringLiteral("Docs"), dir.filePath(QStringLiteral("b.txt")));
        else if (method == QLatin1String("link"))
            ret = com.OrvGetLinkFile(QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("s"), access, auth,
                                     QStringLiteral("Docs"), QStringLiteral("a.txt"));
        else
            ret = com.OrvDeleteFile(QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("s"), access, auth,
                                    QStringLiteral("Docs"), QStringLiteral("a.txt"));
        EXPECT_EQ(sleeps, c.polls) << c.method;
        EXPECT_EQ(ret, QString::fromLatin1(c.ret)) << c.method;
        // A failed connection writes nothing back into the in/out tokens.
        EXPECT_EQ(access, QStringLiteral("in-access"));
        EXPECT_EQ(auth, QStringLiteral("in-auth"));
        EXPECT_EQ(memo.lines().last(), QStringLiteral("No pudo realizarse la conexión"));
    }
    // After the five failures the exceptions file holds the not-connected line five times, each
    // line ended by CRLF.
    EXPECT_EQ(fileText(exceptionsFile()), QStringLiteral("No pudo realizarse la conexión\r\n").repeated(5));
}

TEST_F(Automation, ValidTokensConnectWithoutWaitingAndComeBackUnchanged)
{
    // The caller's access token is the one the storage accepts, so the first Connect succeeds and
    // no poll is needed.
    storage.acceptedAccessToken = access;
    EXPECT_EQ(com.OrvLogin(QStringLiteral("D"), QStringLiteral("k"), QStringLiteral("s"), access, auth), QStringLiteral("1"));
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(access, QStringLiteral("in-access"));
    EXPECT_EQ(auth, QStringLiteral("in-auth"));
    EXPECT_EQ(com.OrvGetAccessToken(), QStringLiteral("in-access"));
    EXPECT_EQ(com.OrvGetAuthToken(), QStringLiteral("in-auth"));
    // Login only connects; it runs no file operation.
    EXPECT_FALSE(storage.calls.contains(QStringLiteral("Upload")));
}

TEST_F(Automation, LaterCallsAreServedByTheFirstConnection)
{
    storage.signInSucceeds = true;
    com.OrvLogin(QStringLiteral("D"), QStringLiteral("k"), QStringLiteral("s"), access, auth);
    EXPECT_EQ(access, storage.signInAccessToken);

    // Once connected, a later call's own key, secret and tokens are not used to reconnect. The
    // upload succeeds, and the in/out tokens receive the ones from the first sign-in.
    QString otherAccess = QStringLiteral("other"), otherAuth = QStringLiteral("other");
    const QString ret = com.OrvUploadFile(QStringLiteral("D"), QStringLiteral("another key"), QString(), otherAccess,
                                          otherAuth, QStringLiteral("Docs"), localFile(QStringLiteral("a.txt")));
    // The result is the cloud folder and the local file's name joined by a backslash.
    EXPECT_EQ(ret, QStringLiteral("Docs\\a.txt"));
    EXPECT_EQ(otherAccess, storage.signInAccessToken);
    EXPECT_EQ(otherAuth, QStringLiteral("signed-in-code"));
    // The token lines go before the upload, so a saved memo carries them.
    const QStringList& lines = memo.lines();
    const qsizetype at = lines.indexOf(QStringLiteral("AccessToken: ") + storage.signInAccessToken);
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.at(at + 1), QStringLiteral("AuthToken: signed-in-code"));
    EXPECT_EQ(lines.at(at + 2), QStringLiteral("Subiendo el archivo..."));
}

TEST_F(Automation, ConnectExceptionsLeaveTheMethodWithTokensUntouched)
{
    // An exception from Connect, here caused by the empty key, leaves the method as an Exception
    // with the kUnexpected code. This happens before any poll and without writing tokens back.
    try {
        com.OrvUploadFile(QStringLiteral("D"), QString(), QStringLiteral("s"), access, auth, QStringLiteral("Docs"),
                          QStringLiteral("x"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Missing application key"));
        EXPECT_EQ(e.hresult(), Exception::kUnexpected);
    }
    EXPECT_EQ(access, QStringLiteral("in-access"));
    EXPECT_EQ(sleeps, 0);
    // The stored tokens stay empty because no connection was made.
    EXPECT_EQ(com.OrvGetAccessToken(), QString());
}

} // namespace
