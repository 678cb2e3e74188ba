/*
 * Builds the sign-in fixture. SetUp starts the sandbox and exports its environment. It then
 * configures a TDuvDropBox with the sandbox's key and secret, a free callback port, an INI token
 * store and a detailed log in the test folder, and counts its three callbacks. The helpers let
 * tests drive and observe the flow: getFromListener plays a browser redirect, drainQueue runs
 * queued main-thread work, tokenRequests reads the sandbox's request log over TLS, and logText and
 * storedTokens read what the component wrote.
 */
#include "SignInFixture.h"

#include "platform/LoopbackListener.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <httplib.h>

namespace {

uint16_t freePort()
{
    // Starting on port 0 lets the system choose a free port; the probe is stopped again so the
    // component can bind that port itself.
    LoopbackListener probe;
    probe.start(0, [](const LoopbackListener::Request&, LoopbackListener::Response&) {});
    const uint16_t port = probe.port();
    probe.stop();
    return port;
}

} // namespace

void SignInFixture::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    sandbox = std::make_unique<SandboxProcess>(sandboxArguments());
    ASSERT_TRUE(sandbox->isRunning()) << sandbox->errorText().toStdString();
    sandbox->exportEnvironment();

    box = std::make_unique<TDuvDropBox>();
    box->App()->SetKey(SandboxProcess::appKey());
    box->App()->SetSecret(SandboxProcess::appSecret());
    const uint16_t port = freePort();
    box->App()->SetCallBackPort(port);
    // The callback URL names the same port as SetCallBackPort, so the redirect_uri the component
    // sends points at its own listener.
    box->App()->SetCallBackURL(QStringLiteral("http://127.0.0.1:%1").arg(port));
    box->PersistTokens()->SetLocation(plIniFile);
    // The INI file lives in the per-test folder, so every test starts with an empty store.
    box->PersistTokens()->SetKey(tokenFile());
    box->PersistTokens()->SetSection(QStringLiteral("TOKENS"));
    box->SetLogging(true);
    box->SetLogLevel(llDetail);
    box->SetLogFileName(folder.filePath(QStringLiteral("signin.log")));
    // Each callback only counts, so tests can check how often the component reported a connection,
    // a denial and a closed form.
    box->SetOnConnected([this](QObject*) { ++connected; });
    box->SetOnAccessDenied([this](QObject*) { ++denied; });
    box->SetOnAuthFormClose([this](QObject*) { ++formClosed; });
}

void SignInFixture::drainQueue()
{
    // The marker is queued behind everything already posted, so once it has run all earlier work
    // has run too; WaitForMoreEvents blocks instead of spinning while nothing is pending.
    bool reached = false;
    mainthread::post([&reached] { reached = true; });
    while (!reached)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

ListenerReply SignInFixture::getFromListener(const QString& PathAndQuery, uint16_t Port) const
{
    // Port 0 means the component's own listener port.
    httplib::Client client("127.0.0.1", Port ? Port : box->ListenerPort());
    const httplib::Result result = client.Get(PathAndQuery.toStdString());
    // A failed request returns a default ListenerReply, whose status 0 marks that no reply came.
    if (!result)
        return {};
    return {result->status, QByteArray::fromStdString(result->body),
            QByteArray::fromStdString(result->get_header_value("Connection"))};
}

QList<QJsonObject> SignInFixture::tokenRequests() const
{
    // The sandbox serves TLS with its own CA, so the client verifies the server certificate
    // against that CA file only.
    httplib::SSLClient client("127.0.0.1", sandbox->port());
    client.set_ca_cert_path(sandbox->caFile().toStdString().c_str());
    client.enable_server_certificate_verification(true);
    const httplib::Result result = client.Get("/admin/requests");
    EXPECT_TRUE(result && result->status == 200);
    QList<QJsonObject> found;
    if (!result)
        return found;
    // Only entries whose target starts with /oauth2/token are kept; a body that is not a JSON
    // array yields an empty list.
    for (const QJsonValue& value : QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).array())
        if (value.toObject().value("target").toString().startsWith("/oauth2/token"))
            found.append(value.toObject());
    return found;
}

QString SignInFixture::logText() const
{
    QFile file(folder.filePath(QStringLiteral("signin.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QStringList SignInFixture::storedTokens() const
{
    // A second component reading the same store shows what a fresh start would load, independent
    // of the tokens box holds in memory.
    TDuvDropBox reader;
    reader.SetPersistTokens(box->PersistTokens());
    reader.LoadTokens();
    return {reader.Token_Access(), reader.Token_Auth()};
}
