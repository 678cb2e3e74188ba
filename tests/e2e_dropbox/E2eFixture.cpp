/*
 * Supports end-to-end tests that drive the automation server over D-Bus. AutomationClient opens a
 * named private connection to the session bus and sends method calls to the server's fixed name,
 * path and interface, blocking or asynchronously. E2eFixture's SetUp starts the sandbox and pushes
 * its environment into the bus's activation environment, so a server the bus starts later reaches
 * the sandbox. The other helpers read the sandbox's request log and content over TLS, write local
 * files and build the argument lists of the file calls.
 */
#include "E2eFixture.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <httplib.h>

namespace {

const QString kBusName = QStringLiteral("OrvCloudStorage.OrvCloudStorageCom");
const QString kPath = QStringLiteral("/OrvCloudStorageCom");
const QString kInterface = QStringLiteral("OrvCloudStorage.IOrvCloudStorageCom");
// Only a guard against a hung server; the sign-in window has no time limit.
constexpr int kCallTimeoutMs = 120000;

} // namespace

// connectToBus with a distinct name opens a new connection instead of sharing the default session
// connection; calling it again with a name already in use returns that existing connection.
AutomationClient::AutomationClient(const QString& name)
    : m_name(name), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
{
}

AutomationClient::~AutomationClient()
{
    // The connection closes only once no QDBusConnection refers to it; the
    // server then sees its owner gone and ends.
    m_bus = QDBusConnection(QStringLiteral("closed"));
    QDBusConnection::disconnectFromBus(m_name);
}

QDBusMessage AutomationClient::call(const QString& method, const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kBusName, kPath, kInterface, method);
    message.setArguments(args);
    // QDBus::Block waits for the reply without running the event loop; a timeout or error returns
    // an error message, which retOf turns into text.
    return m_bus.call(message, QDBus::Block, kCallTimeoutMs);
}

QDBusPendingCall AutomationClient::callLater(const QString& method, const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kBusName, kPath, kInterface, method);
    message.setArguments(args);
    // asyncCall returns at once, so the caller can act while the server is still working on the
    // call, for example answering its sign-in.
    return m_bus.asyncCall(message, kCallTimeoutMs);
}

QString retOf(const QDBusMessage& Reply)
{
    // Errors and timeouts come back as error messages and are shown as text, so a comparison fails
    // with the reason; a reply without arguments yields an empty string.
    if (Reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("<error %1: %2>").arg(Reply.errorName(), Reply.errorMessage());
    return Reply.arguments().value(0).toString();
}

void E2eFixture::SetUp()
{
    ASSERT_TRUE(local.isValid());
    sandbox = std::make_unique<SandboxProcess>(sandboxArguments());
    ASSERT_TRUE(sandbox->isRunning()) << sandbox->errorText().toStdString();

    // A server the bus activates inherits the bus's environment, not ours.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> environment;
    const QProcessEnvironment sandboxEnvironment = sandbox->environment(QProcessEnvironment());
    for (const QString& name : sandboxEnvironment.keys())
        environment.insert(name, sandboxEnvironment.value(name));
    // The server also gets QTWEBENGINE_DISABLE_SANDBOX=1, which turns off the browser engine's own
    // sandbox for its sign-in window.
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    update.setArguments({QVariant::fromValue(environment)});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(update);
    // If the bus refuses the update, servers it starts later would not see the sandbox, so the
    // test stops here.
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

QByteArray E2eFixture::sandboxGet(const QString& PathAndQuery, int* Status) const
{
    httplib::SSLClient client("127.0.0.1", sandbox->port());
    client.set_ca_cert_path(sandbox->caFile().toStdString().c_str());
    client.enable_server_certificate_verification(true);
    const httplib::Result result = client.Get(PathAndQuery.toStdString());
    // Status is optional; 0 marks a request that got no response at all.
    if (Status)
        *Status = result ? result->status : 0;
    return result ? QByteArray::fromStdString(result->body) : QByteArray();
}

QStringList E2eFixture::sandboxTargets() const
{
    QStringList targets;
    for (const QJsonValue& value : QJsonDocument::fromJson(sandboxGet(QStringLiteral("/admin/requests"))).array())
        targets.append(value.toObject().value("method").toString() + ' ' + value.toObject().value("target").toString());
    return targets;
}

QString E2eFixture::localFile(const QString& Name, const QByteArray& Content) const
{
    const QString path = local.filePath(Name);
    QFile file(path);
    // Truncate replaces the earlier content of a file with the same name.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Content);
    return path;
}

QByteArray E2eFixture::fileBytes(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariantList E2eFixture::fileArgs(const QString& Access, const QString& Auth, const QString& CloudPath,
                                  const QString& FileName)
{
    // The argument order of the file calls: the literal D, the sandbox's key and secret, the two
    // tokens, the cloud path and the file name or path.
    return {QStringLiteral("D"), SandboxProcess::appKey(), SandboxProcess::appSecret(), Access, Auth, CloudPath,
            FileName};
}
