/*
 * End-to-end tests of the automation server on the private bus. A call to the well-known name
 * makes the bus start a server process from its activation file. The tests then check reply
 * values, error names, and which process answered. Client gives each test its own connection, so
 * each client is served by its own server process. processOf and waitUntilGone ask the bus about
 * unique names, and run executes gdbus or the server copy with a time limit. Registration tests
 * run the server copy directly, and the last test starts a bus daemon of its own to watch the
 * server quit.
 */
#include "PrivateBus.h"
#include "SandboxAccount.h"

#include "platform/RegistryStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every call uses this object path; kInterface is the automation interface, published next to a
// separate dispatch interface.
const QString kBusName = QStringLiteral("OrvCloudStorage.OrvCloudStorageCom");
const QString kPath = QStringLiteral("/OrvCloudStorageCom");
const QString kInterface = QStringLiteral("OrvCloudStorage.IOrvCloudStorageCom");
// Only a guard against a hung server; no test waits this long when things work.
constexpr int kCallTimeoutMs = 60000;

// A client of its own: a separate connection to the private bus.
class Client {
public:
    // connectToBus with a name opens a separate connection with its own unique name on the bus,
    // apart from the default session connection; live Clients need different names.
    explicit Client(const QString& name)
        : m_name(name), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
    {
    }
    ~Client() { disconnect(); }
    void disconnect()
    {
        // An empty name means the connection is already closed, so the destructor does nothing
        // after an explicit disconnect.
        if (m_name.isEmpty())
            return;
        // The connection closes only once no QDBusConnection refers to it.
        m_bus = QDBusConnection(QStringLiteral("closed"));
        QDBusConnection::disconnectFromBus(m_name);
        m_name.clear();
    }

    QDBusMessage call(const QString& destination, const QString& iface, const QString& method, const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(destination, kPath, iface, method);
        message.setArguments(args);
        // Blocks until a reply or the timeout; a timeout comes back as an error message, not an
        // exception.
        return m_bus.call(message, QDBus::Block, kCallTimeoutMs);
    }
    // By default this goes to the well-known name with app key "key" and cloud type "D"; passing a
    // unique name as the destination reaches one particular server process.
    QDBusMessage login(const QString& destination = kBusName, const QString& key = QStringLiteral("key"),
                       const QString& cloudType = QStringLiteral("D"))
    {
        return call(destination, kInterface, QStringLiteral("OrvLogin"),
                    {cloudType, key, QStringLiteral("secret"), sandboxaccount::storedAccessToken(), sandboxaccount::storedAuthToken()});
    }

private:
    QString m_name;
    QDBusConnection m_bus;
};

uint processOf(const QString& uniqueName)
{
    // The bus daemon reports the process id of the connection that owns the name; on an error
    // reply, value() gives a default-constructed 0.
    return QDBusConnection::sessionBus().interface()->servicePid(uniqueName).value();
}

// Waits, with the event loop running, until the bus reports that the name has gone.
bool waitUntilGone(const QString& uniqueName)
{
    // The watcher exists before the check below, so if the name goes between the check and exec,
    // the signal still reaches the running loop; the timer ends the loop in any case, and the
    // final check gives the result.
    QDBusServiceWatcher watcher(uniqueName, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForUnregistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(kCallTimeoutMs, &loop, &QEventLoop::quit);
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(uniqueName).value())
        loop.exec();
    return !QDBusConnection::sessionBus().interface()->isServiceRegistered(uniqueName).value();
}

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr, QString* errors = nullptr)
{
    QProcess process;
    process.start(program, args);
    // The result of the wait is not checked; stdout is trimmed so the newline gdbus prints does
    // not enter comparisons.
    process.waitForFinished(kCallTimeoutMs);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (errors)
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(Server, IntrospectionOfTheActivatedServiceListsTheMethodsInSlotOrderWithDispIds)
{
    // Introspecting the well-known name makes the bus activate a server if none owns the name yet.
    const QString xml = run(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--session"),
                                                      QStringLiteral("--dest"), kBusName, QStringLiteral("--object-path"),
                                                      kPath, QStringLiteral("--xml")});
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(xml)) << xml.toStdString();
    QStringList seen;
    QDomElement iface;
    // The introspection also lists other interfaces, so the one named kInterface is picked out by
    // name.
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("interface")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("interface")))
        if (e.attribute(QStringLiteral("name")) == kInterface)
            iface = e;
    ASSERT_FALSE(iface.isNull());
    for (QDomElement m = iface.firstChildElement(QStringLiteral("method")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("method"))) {
        QString dispId;
        for (QDomElement a = m.firstChildElement(QStringLiteral("annotation")); !a.isNull();
             a = a.nextSiblingElement(QStringLiteral("annotation")))
            if (a.attribute(QStringLiteral("name")) == QLatin1String("OrvCloudStorage.DispId"))
                dispId = a.attribute(QStringLiteral("value"));
        seen.append(m.attribute(QStringLiteral("name")) + QLatin1Char('=') + dispId);
    }
    // The same slot order that the unit test checks against introspectionXml, but here as the
    // running service publishes it.
    EXPECT_EQ(seen.join(QLatin1Char(' ')),
              QStringLiteral("OrvUploadFile=202 OrvDownloadFile=203 OrvGetLinkFile=204 OrvDeleteFile=205 "
                             "OrvLogin=201 OrvGetAccessToken=206 OrvGetAuthToken=207"));
    EXPECT_TRUE(xml.contains(QStringLiteral("OrvCloudStorage.IDispatch")));
}

TEST(Server, GdbusCallGetsRetAndTokensBack)
{
    const QString reply = run(QStringLiteral("gdbus"),
                              {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), kBusName,
                               QStringLiteral("--object-path"), kPath, QStringLiteral("--method"),
                               kInterface + QStringLiteral(".OrvLogin"), QStringLiteral("D"), QStringLiteral("key"),
                               QStringLiteral("secret"), sandboxaccount::storedAccessToken(), sandboxaccount::storedAuthToken()});
    // gdbus prints the reply as a tuple of strings: Ret "1", then both tokens unchanged.
    EXPECT_EQ(reply, QStringLiteral("('1', '%1', '%2')")
                         .arg(sandboxaccount::storedAccessToken(), sandboxaccount::storedAuthToken()));
}

TEST(Server, OneProcessPerClientWhichRefusesEveryoneElseAndEndsWithItsClient)
{
    // Two separate connections, each logging in through the well-known name, so the bus starts one
    // server for each.
    Client first(QStringLiteral("first")), second(QStringLiteral("second"));
    const QDBusMessage a = first.login();
    const QDBusMessage b = second.login();
    ASSERT_EQ(a.type(), QDBusMessage::ReplyMessage) << a.errorMessage().toStdString();
    ASSERT_EQ(b.type(), QDBusMessage::ReplyMessage) << b.errorMessage().toStdString();
    EXPECT_EQ(a.arguments(), (QVariantList{QStringLiteral("1"), sandboxaccount::storedAccessToken(), sandboxaccount::storedAuthToken()}));
    // service() on a reply is the sender's unique name, so different names and different process
    // ids prove there are two processes.
    const QString serverA = a.service(), serverB = b.service();
    EXPECT_NE(serverA, serverB);
    EXPECT_NE(processOf(serverA), processOf(serverB));

    // The second client may not use the first client's process, even by its unique name.
    const QDBusMessage refused = second.login(serverA);
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), QStringLiteral("OrvCloudStorage.Error.E_ACCESSDENIED"));
    // Its owner still may: the connection of the first call serves the second.
    const QDBusMessage again = first.call(serverA, kInterface, QStringLiteral("OrvGetAccessToken"), {});
    EXPECT_EQ(again.arguments(), QVariantList{sandboxaccount::storedAccessToken()});

    // Once the first client disconnects, its server must leave the bus while the second client's
    // server stays.
    first.disconnect();
    EXPECT_TRUE(waitUntilGone(serverA));
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(serverB).value());
}

TEST(Server, DispatchInterfaceCallsByDispId)
{
    Client client(QStringLiteral("dispatch"));
    const QString dispatch = QStringLiteral("OrvCloudStorage.IDispatch");
    const QDBusMessage ids = client.call(kBusName, dispatch, QStringLiteral("GetIDsOfNames"),
                                         {QStringList{QStringLiteral("orvlogin"), QStringLiteral("OrvGetAuthToken"), QStringLiteral("Nope")}});
    ASSERT_EQ(ids.type(), QDBusMessage::ReplyMessage) << ids.errorMessage().toStdString();
    // Later calls go straight to the unique name of the server that answered the lookup.
    const QString server = ids.service();
    EXPECT_EQ(qdbus_cast<QList<int>>(ids.arguments().at(0)), (QList<int>{201, 207, -1}));

    QVariantList args;
    for (const QString& text : {QStringLiteral("D"), QStringLiteral("key"), QStringLiteral("secret"),
                                sandboxaccount::storedAccessToken(), sandboxaccount::storedAuthToken()})
        args.append(QVariant::fromValue(QDBusVariant(text)));
    // 201 is OrvLogin's DispId, as the lookup above returned; the reply is one variant list
    // holding Ret and then the two tokens.
    const QDBusMessage login = client.call(server, dispatch, QStringLiteral("Invoke"), {201, QVariant(args)});
    ASSERT_EQ(login.type(), QDBusMessage::ReplyMessage) << login.errorMessage().toStdString();
    QStringList results;
    for (const QVariant& v : qdbus_cast<QVariantList>(login.arguments().at(0)))
        results.append(qvariant_cast<QDBusVariant>(v).variant().toString());
    EXPECT_EQ(results, (QStringList{QStringLiteral("1"), sandboxaccount::storedAccessToken(), sandboxaccount::storedAuthToken()}));

    // An unknown DispId gives DISP_E_MEMBERNOTFOUND; a known DispId with an empty argument list
    // gives DISP_E_BADPARAMCOUNT.
    EXPECT_EQ(client.call(server, dispatch, QStringLiteral("Invoke"), {999, QVariant(QVariantList())}).errorName(),
              QStringLiteral("OrvCloudStorage.Error.DISP_E_MEMBERNOTFOUND"));
    EXPECT_EQ(client.call(server, dispatch, QStringLiteral("Invoke"), {201, QVariant(QVariantList())}).errorName(),
              QStringLiteral("OrvCloudStorage.Error.DISP_E_BADPARAMCOUNT"));
}

TEST(Server, MalformedCallsGetErrorRepliesAndTheServerServesOn)
{
    Client client(QStringLiteral("malformed"));
    // Too few arguments are refused with InvalidArgs, and the interface matches method names
    // case-sensitively ("orvlogin" is unknown), unlike GetIDsOfNames; a valid login on the same
    // server then shows it still serves.
    const QDBusMessage tooFew = client.call(kBusName, kInterface, QStringLiteral("OrvLogin"), {QStringLiteral("D")});
    EXPECT_EQ(tooFew.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    const QString server = tooFew.service();
    EXPECT_EQ(client.call(server, kInterface, QStringLiteral("orvlogin"), {}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    const QDBusMessage login = client.login(server);
    EXPECT_EQ(login.arguments(), (QVariantList{QStringLiteral("1"), sandboxaccount::storedAccessToken(), sandboxaccount::storedAuthToken()}));
}

TEST(Server, EmptyAppKeyGivesAnErrorReplyWithTheComponentsMessage)
{
    Client client(QStringLiteral("nokey"));
    // An empty app key comes back as E_UNEXPECTED, with the component's own message as the error
    // text.
    const QDBusMessage reply = client.login(kBusName, QString());
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QStringLiteral("OrvCloudStorage.Error.E_UNEXPECTED"));
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("Missing application key"));
}

// The one test that sits through the whole wait of a file method (10 polls).
TEST(Server, UnknownCloudTypeGivesEmptyRetAfterTheWaitAndTheExceptionsFile)
{
    // Lowercase "d" is the cloud type under test; the reply is a normal one with an empty Ret and
    // the tokens passed back, while the failure is written to the exceptions file.
    Client client(QStringLiteral("lowercase"));
    const QDBusMessage reply = client.call(kBusName, kInterface, QStringLiteral("OrvDeleteFile"),
                                           {QStringLiteral("d"), QStringLiteral("key"), QStringLiteral("secret"),
                                            sandboxaccount::storedAccessToken(), sandboxaccount::storedAuthToken(), QStringLiteral("Docs"),
                                            QStringLiteral("a.txt")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments(), (QVariantList{QString(), sandboxaccount::storedAccessToken(), sandboxaccount::storedAuthToken()}));
    // The exceptions file sits beside the server copy in root/exe, and the expected line ends with
    // CRLF.
    QFile file(privatebus::root() + QStringLiteral("/exe/OrvCloudStorage_exceptions.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("No pudo realizarse la conexión\r\n")));
}

TEST(Server, PerUserRegistrationWritesAndRemovesTheActivationFileAndRecords)
{
    const QString exe = privatebus::serverExecutable();
    const QString serviceFile = privatebus::root()
        + QStringLiteral("/xdg_data_home/dbus-1/services/OrvCloudStorage.OrvCloudStorageCom.service");
    const QString classKey = QStringLiteral("Software\\Classes\\OrvCloudStorage.OrvCloudStorageCom\\CLSID");
    // This store reads the same sqlite hives the server writes, through the variables set by
    // prepareRoot.
    RegistryStore store; // the hives named by ORV_REGISTRY_USER / ORV_REGISTRY_MACHINE

    int code = -1;
    // Per-user registration writes its activation file under XDG_DATA_HOME, which prepareRoot set
    // to root/xdg_data_home.
    run(exe, {QStringLiteral("-RegServerPerUser")}, &code);
    EXPECT_EQ(code, 0);
    QFile file(serviceFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Name=OrvCloudStorage.OrvCloudStorageCom\n"));
    EXPECT_TRUE(text.contains("Exec=" + exe.toUtf8() + " -AUTOMATION\n"));
    EXPECT_FALSE(store.readString(RegistryHive::CurrentUser, classKey, QString()).isEmpty());
    // The CLSID stored under the class key is used to build the LocalServer32 key, whose value
    // must be the executable path.
    EXPECT_EQ(store.readString(RegistryHive::CurrentUser,
                               QStringLiteral("Software\\Classes\\CLSID\\") + store.readString(RegistryHive::CurrentUser, classKey, QString())
                                   + QStringLiteral("\\LocalServer32"),
                               QString()),
              exe);

    run(exe, {QStringLiteral("/UNREGSERVERPERUSER")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(QFile::exists(serviceFile));
    EXPECT_FALSE(store.keyExists(RegistryHive::CurrentUser, classKey));
    // Removing a registration that is already gone must still exit with 0.
    run(exe, {QStringLiteral("-unregserverperuser")}, &code); // already gone: still fine
    EXPECT_EQ(code, 0);
}

TEST(Server, ARegistrationFailureEndsTheStartWithItsMessage)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A folder under /proc cannot be created, so registration must fail with a non-zero exit code
    // and name the path on stderr.
    env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/proc/orv-no-such-folder"));
    process.setProcessEnvironment(env);
    process.start(privatebus::serverExecutable(), {QStringLiteral("-REGSERVERPERUSER")});
    ASSERT_TRUE(process.waitForFinished(kCallTimeoutMs));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("/proc/orv-no-such-folder"));
}

TEST(Server, AServerQuitsWhenItsBusGoesAway)
{
    QProcess bus;
    // A separate bus daemon, apart from the private session; --print-address=1 writes its address
    // to stdout, and the test reads it as the first line.
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForReadyRead(kCallTimeoutMs));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();

    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::MergedChannels);
    // The server is started directly in automation mode against that bus, without activation.
    server.start(privatebus::serverExecutable(), {QStringLiteral("-AUTOMATION")});
    ASSERT_TRUE(server.waitForStarted(kCallTimeoutMs));
    // Once the server owns its name, the bus goes.
    QDBusConnection watcher = QDBusConnection::connectToBus(address, QStringLiteral("quit-watch"));
    {
        // Waiting until the server owns its name makes sure it is connected before the bus goes
        // away.
        QDBusServiceWatcher registered(kBusName, watcher, QDBusServiceWatcher::WatchForRegistration);
        QEventLoop loop;
        QObject::connect(&registered, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
        QTimer::singleShot(kCallTimeoutMs, &loop, &QEventLoop::quit);
        if (!watcher.interface()->isServiceRegistered(kBusName).value())
            loop.exec();
        ASSERT_TRUE(watcher.interface()->isServiceRegistered(kBusName).value());
    }
    // Once the daemon ends and the watcher connection is dropped, the server must exit normally by
    // itself; its merged output is shown if it does not.
    bus.terminate();
    bus.waitForFinished(kCallTimeoutMs);
    QDBusConnection::disconnectFromBus(QStringLiteral("quit-watch"));
    EXPECT_TRUE(server.waitForFinished(kCallTimeoutMs)) << server.readAll().toStdString();
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
}

} // namespace
