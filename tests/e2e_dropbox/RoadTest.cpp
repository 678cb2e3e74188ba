/*
 * Runs the automation server end to end against the sandbox. The first test signs in through the
 * server's window while the sandbox auto-approves, and checks the returned tokens against the user
 * registry. It then clears the sandbox log and, from a second server process using those tokens,
 * uploads, links, downloads and deletes a file. The second test starts the sandbox with
 * --deny-error-only and waits for the window to load the authorize page. It then posts the denial
 * itself, delivers the redirect to the listener, and checks that the pending upload ends empty
 * with a logged exception.
 */
#include "E2eFixture.h"
#include "PrivateBus.h"

#include "platform/RegistryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>

#include <httplib.h>

namespace {

class AutoApproveRoad : public E2eFixture {
protected:
    QStringList sandboxArguments() const override { return {QStringLiteral("--auto-approve")}; }
};

class DenyOnTheAuthorizePage : public E2eFixture {
protected:
    QStringList sandboxArguments() const override { return {QStringLiteral("--deny-error-only")}; }
};

QByteArray someBytes(int Size)
{
    QByteArray bytes(Size, Qt::Uninitialized);
    // A fixed seed gives the same content on every run, so a failure can be reproduced.
    QRandomGenerator generator(20200130);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

} // namespace

TEST_F(AutoApproveRoad, LoginInTheWindowThenAnotherProcessMovesAFileWithThoseTokens)
{
    QString access;
    QString auth;
    {
        // Scoped so the login connection and its server are gone before the second client starts,
        // making that one a fresh process.
        AutomationClient client(QStringLiteral("login"));
        const QDBusMessage login = client.call(
            QStringLiteral("OrvLogin"),
            {QStringLiteral("D"), SandboxProcess::appKey(), SandboxProcess::appSecret(), QString(), QString()});
        // Ret 1 marks success, and out-arguments 1 and 2 carry the access and auth tokens.
        ASSERT_EQ(retOf(login), "1");
        access = login.arguments().value(1).toString();
        auth = login.arguments().value(2).toString();
        ASSERT_FALSE(access.isEmpty());
        ASSERT_FALSE(auth.isEmpty());
        // Exactly one authorize request shows the window loaded the page once.
        EXPECT_TRUE(sandboxTargets().filter(QRegularExpression("^GET /oauth2/authorize\\?")).size() == 1)
            << "the window never asked for the authorize page";
    }
    // What the caller got is what the store holds: the scrambled forms.
    const RegistryStore registry;
    EXPECT_EQ(registry.readString(RegistryHive::CurrentUser, QStringLiteral(".\\DTOKENS.INI\\TOKENS"),
                                  QStringLiteral("ACCESS_TOKEN")),
              access);
    EXPECT_EQ(registry.readString(RegistryHive::CurrentUser, QStringLiteral(".\\DTOKENS.INI\\TOKENS"),
                                  QStringLiteral("AUTH_TOKEN")),
              auth);
    httplib::SSLClient admin("127.0.0.1", sandbox->port());
    admin.set_ca_cert_path(sandbox->caFile().toStdString().c_str());
    // Clearing the request log makes the later checks count only the second process's requests.
    ASSERT_TRUE(admin.Delete("/admin/requests"));

    // A new process given those tokens works at once: no window, no wait.
    AutomationClient client(QStringLiteral("road"));
    const QByteArray content = someBytes(300000);
    const QString source = localFile(QStringLiteral("report 2020.bin"), content);
    const QDBusMessage upload =
        client.call(QStringLiteral("OrvUploadFile"), fileArgs(access, auth, QStringLiteral("Docs\\2020"), source));
    // Ret is the cloud path joined with the file's base name in backslash form, and both tokens
    // come back unchanged.
    EXPECT_EQ(retOf(upload), "Docs\\2020\\report 2020.bin");
    EXPECT_EQ(upload.arguments().value(1).toString(), access);
    EXPECT_EQ(upload.arguments().value(2).toString(), auth);
    // The sandbox keeps uploaded files under filesDir, with slashes in place of the cloud path's
    // backslashes.
    EXPECT_EQ(fileBytes(sandbox->filesDir() + "/Docs/2020/report 2020.bin"), content);
    const QStringList targets = sandboxTargets();
    // No OAuth traffic at all shows the given tokens were used as they are, with no new sign-in.
    EXPECT_TRUE(targets.filter(QStringLiteral("/oauth2/")).isEmpty()) << targets.join('\n').toStdString();
    EXPECT_EQ(targets.filter(QStringLiteral("create_folder")).size(), 2) << targets.join('\n').toStdString();

    const QString link = retOf(client.call(QStringLiteral("OrvGetLinkFile"),
                                           fileArgs(access, auth, QStringLiteral("Docs\\2020"),
                                                    QStringLiteral("report 2020.bin"))));
    ASSERT_TRUE(link.startsWith(sandbox->baseUrl() + "/s/")) << link.toStdString();
    const QUrl linkUrl(link);
    int status = 0;
    // Fetching the shared link's path with ?dl=1 from the sandbox must return the uploaded bytes.
    EXPECT_EQ(sandboxGet(linkUrl.path(QUrl::FullyEncoded) + "?dl=1", &status), content);
    EXPECT_EQ(status, 200);

    // For the download the last argument is a local target path rather than a file name, inside a
    // folder that does not exist yet, and Ret echoes that path.
    const QString target = local.filePath(QStringLiteral("down/report 2020.bin"));
    EXPECT_EQ(retOf(client.call(QStringLiteral("OrvDownloadFile"),
                                fileArgs(access, auth, QStringLiteral("Docs\\2020"), target))),
              target);
    EXPECT_EQ(fileBytes(target), content);

    EXPECT_EQ(retOf(client.call(QStringLiteral("OrvDeleteFile"), fileArgs(access, auth, QStringLiteral("Docs\\2020"),
                                                                         QStringLiteral("report 2020.bin")))),
              "Docs\\2020\\report 2020.bin");
    // Deleting removes the file but leaves its folder in place.
    EXPECT_FALSE(QFileInfo::exists(sandbox->filesDir() + "/Docs/2020/report 2020.bin"));
    EXPECT_TRUE(QFileInfo(sandbox->filesDir() + "/Docs/2020").isDir());
}

TEST_F(DenyOnTheAuthorizePage, WindowClosesAndTheUploadFailsAfterItsWait)
{
    AutomationClient client(QStringLiteral("denied"));
    const QString source = localFile(QStringLiteral("a.txt"), "never sent");
    // callLater returns at once, so the test can act as the user while the server waits in its
    // sign-in window.
    QDBusPendingCall pending =
        client.callLater(QStringLiteral("OrvUploadFile"), fileArgs(QString(), QString(), QStringLiteral("Docs"), source));

    // Once the window shows the authorize page, press Deny as its page would:
    // the decision goes to the sandbox, whose redirect goes to the listener.
    bool shown = false;
    // Polls the sandbox's request log every 100 ms for up to 600 tries, about a minute, until the
    // window has fetched the authorize page.
    for (int i = 0; i < 600 && !shown; ++i) {
        shown = !sandboxTargets().filter(QRegularExpression("^GET /oauth2/authorize\\?")).isEmpty();
        if (!shown)
            QThread::msleep(100);
    }
    ASSERT_TRUE(shown) << "the window never asked for the authorize page";
    httplib::SSLClient web("127.0.0.1", sandbox->port());
    web.set_ca_cert_path(sandbox->caFile().toStdString().c_str());
    // The body is the page's Deny form; its redirect_uri names port 8888, so the resulting
    // redirect is delivered to a listener on that port below.
    const httplib::Result decision = web.Post(
        "/oauth2/authorize/decide",
        "decision=deny&client_id=orv-sandbox-key&response_type=code&redirect_uri=http%3A%2F%2F127.0.0.1%3A8888",
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(decision);
    ASSERT_EQ(decision->status, 302);
    const QUrl redirect(QString::fromStdString(decision->get_header_value("Location")));
    EXPECT_EQ(redirect.query(), "error=access_denied");
    // Forwarding the redirect's query to the listener does what the window would do by following
    // the redirect.
    httplib::Client listener("127.0.0.1", 8888);
    const httplib::Result answered = listener.Get(("/?" + redirect.query()).toStdString());
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);

    // Blocks until the server answers; the call timeout bounds the wait.
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    // Both Ret and the first out-argument come back empty after the denial.
    EXPECT_EQ(retOf(reply), "");
    EXPECT_EQ(reply.arguments().value(1).toString(), "");
    // The server writes its exception log next to its executable; the test looks for the
    // connection failure text there.
    const QByteArray exceptions =
        fileBytes(QFileInfo(privatebus::serverExecutable()).absolutePath() + "/OrvCloudStorage_exceptions.txt");
    EXPECT_TRUE(QString::fromLocal8Bit(exceptions).contains(QString::fromUtf8("No pudo realizarse la conexión")))
        << exceptions.toStdString();
    // No token request shows the denial ended the flow before any code exchange.
    EXPECT_TRUE(sandboxTargets().filter(QStringLiteral("/oauth2/token")).isEmpty());
}
