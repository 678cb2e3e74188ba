// Benchmarks of the whole road: a client calls the automation server over a
// private session bus, the server talks to the local sandbox.
#include "BenchRun.h"
#include "SandboxProcess.h"
#include "cloud/core/TCloudBase.h"
#include "platform/IniFiles.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int64_t kMiB = 1024 * 1024;
// The well-known name that each client's first call goes to; the activation file written in main
// registers this name.
const QString kBusName = QStringLiteral("OrvCloudStorage.OrvCloudStorageCom");
const QString kInterface = QStringLiteral("OrvCloudStorage.IOrvCloudStorageCom");

// Reads the status file line by line until readLine returns an empty array at its end; 0 when the
// file or the VmHWM line is missing.
int64_t highWaterKiB(uint Pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// One program calling the server: a bus connection of its own, so a process of its own.
class Client {
public:
    // Name is the connection's name in Qt's table, so each Client with a distinct name gets a
    // separate connection to the bus.
    explicit Client(const QString& Name)
        : m_name(Name), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, Name))
    {
    }
    // Qt closes a named connection only once no QDBusConnection still refers to it, so the member
    // is pointed at another name before disconnectFromBus.
    ~Client()
    {
        m_bus = QDBusConnection(QStringLiteral("closed"));
        QDBusConnection::disconnectFromBus(m_name);
    }
    // Blocks for up to 600000 ms, ten minutes, since one call may carry a whole 1 GiB transfer.
    QDBusMessage call(const QString& Method, const QVariantList& Args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_server.isEmpty() ? kBusName : m_server,
                                                              QStringLiteral("/OrvCloudStorageCom"), kInterface, Method);
        message.setArguments(Args);
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, 600000);
        // After the first reply m_server holds the sender's unique bus name, so later calls and
        // serverPid reach the same server process that answered first.
        if (m_server.isEmpty())
            m_server = reply.service();
        return reply;
    }
    // Asks the bus daemon for the process id behind m_server, which only a completed call has
    // filled.
    uint serverPid() const { return QDBusConnection::sessionBus().interface()->servicePid(m_server).value(); }

private:
    QString m_name;
    QDBusConnection m_bus;
    QString m_server;
};

QString ret(const QDBusMessage& Reply)
{
    // The first reply argument as text, or the error text wrapped in <error: ...>, so a failure
    // shows in the printed result.
    return Reply.type() == QDBusMessage::ReplyMessage ? Reply.arguments().value(0).toString()
                                                      : QStringLiteral("<error: %1>").arg(Reply.errorMessage());
}

QStringList curlCommon(const SandboxProcess& Sandbox, const QString& DropboxArg)
{
    return {"-sS", "--fail", "--cacert", Sandbox.caFile(), "-X", "POST", "-H", "Expect:",
            "-H", "Authorization: Bearer " + SandboxProcess::defaultToken(), "-H", "Dropbox-API-Arg: " + DropboxArg};
}

int runBenchmarks(const QString& Root)
{
    const QString data = Root + QStringLiteral("/sandbox");
    // The 1 GiB download source sits in the sandbox's data folder under files/Bench, so the cloud
    // path Bench reaches it; the 140 MiB upload source sits outside it, directly in Root.
    QDir().mkpath(data + QStringLiteral("/files/Bench"));
    const int64_t downloadSize = 1024 * kMiB;
    const int64_t uploadSize = 140 * kMiB;
    const QString big = data + QStringLiteral("/files/Bench/big.bin");
    const QString source = Root + QStringLiteral("/upload.bin");
    if (!makeFile(big, downloadSize) || !makeFile(source, uploadSize)) {
        say(QStringLiteral("cannot write the test files"));
        return 1;
    }
    SandboxProcess sandbox({QStringLiteral("--data"), data});
    if (!sandbox.isRunning()) {
        say(sandbox.errorText());
        return 1;
    }
    // The activated servers inherit the bus's environment, not ours.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> environment;
    // The sandbox's variables are copied into a string map because UpdateActivationEnvironment
    // takes a string-to-string dictionary.
    const QProcessEnvironment sandboxEnvironment = sandbox.environment(QProcessEnvironment());
    for (const QString& name : sandboxEnvironment.keys())
        environment.insert(name, sandboxEnvironment.value(name));
    QDBusMessage update = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                         QStringLiteral("/org/freedesktop/DBus"),
                                                         QStringLiteral("org.freedesktop.DBus"),
                                                         QStringLiteral("UpdateActivationEnvironment"));
    update.setArguments({QVariant::fromValue(environment)});
    // This must come before the first OrvLogin, since the bus applies it only to services it
    // activates afterwards.
    QDBusConnection::sessionBus().call(update);

    // The tokens as a caller holds them: the store's text form.
    const QString ini = Root + QStringLiteral("/forms.ini");
    {
        TCloudBase writer;
        writer.PersistTokens()->SetLocation(plIniFile);
        writer.PersistTokens()->SetKey(ini);
        writer.PersistTokens()->SetSection(QStringLiteral("TOKENS"));
        writer.SetToken_Access(SandboxProcess::defaultToken());
        // Saving through the store writes the tokens to the ini file, from which the ACCESS_TOKEN
        // and AUTH_TOKEN strings are read back below.
        writer.SaveTokens();
    }
    const QString access = iniFiles().readString(ini, QStringLiteral("TOKENS"), QStringLiteral("ACCESS_TOKEN"));
    const QString auth = iniFiles().readString(ini, QStringLiteral("TOKENS"), QStringLiteral("AUTH_TOKEN"));
    auto args = [&](const QString& CloudPath, const QString& FileName) -> QVariantList {
        return {QStringLiteral("D"), SandboxProcess::appKey(), SandboxProcess::appSecret(), access, auth, CloudPath,
                FileName};
    };
    const QVariantList loginArgs{QStringLiteral("D"), SandboxProcess::appKey(), SandboxProcess::appSecret(), access,
                                 auth};

    // OrvLogin on a fresh object: activation, start-up, token test.
    QList<double> logins;
    // Twenty clients, each on a new connection; each call's time in ms is kept, and any result
    // other than "1" stops the run.
    for (int i = 0; i < 20; ++i) {
        Client client(QStringLiteral("login%1").arg(i));
        const double start = wallClock();
        const QString result = ret(client.call(QStringLiteral("OrvLogin"), loginArgs));
        logins.append((wallClock() - start) * 1000);
        if (result != QLatin1String("1")) {
            say(QStringLiteral("OrvLogin failed: ") + result);
            return 1;
        }
    }
    std::sort(logins.begin(), logins.end());
    // After the sort, the median of 20 is the mean of the 10th and 11th times: 40.2 and 41.0 ms
    // give 40.6 ms.
    say(QStringLiteral("OrvLogin with valid tokens on a fresh object: median %1 ms (min %2, max %3) of 20; goal at most 150 ms")
            .arg((logins[9] + logins[10]) / 2, 0, 'f', 1)
            .arg(logins.first(), 0, 'f', 1)
            .arg(logins.last(), 0, 'f', 1));

    {
        Client client(QStringLiteral("upload"));
        // Logging in first starts the server and records its name, so the memory reading taken
        // next is the level before the transfer.
        client.call(QStringLiteral("OrvLogin"), loginArgs);
        const int64_t before = highWaterKiB(client.serverPid());
        const double start = wallClock();
        const QString result = ret(client.call(QStringLiteral("OrvUploadFile"), args(QStringLiteral("Bench"), source)));
        const double seconds = wallClock() - start;
        // VmHWM only grows, so this reading after the call is the server's peak over the transfer
        // and everything before it.
        const int64_t peak = highWaterKiB(client.serverPid());
        const Usage curl = runCommand(QStringLiteral("curl"),
                                      curlCommon(sandbox, R"({"path":"/Bench/curl.bin","mode":"overwrite"})")
                                          + QStringList{"-H", "Content-Type: application/octet-stream", "-T", source,
                                                        "-o", "/dev/null", sandbox.baseUrl() + "/2/files/upload"});
        const double mib = double(uploadSize) / double(kMiB);
        // The ratio is curl's time over the server's: 140 MiB in 2.00 s against curl's 1.80 s is
        // 70 against 78 MiB/s, a ratio of 0.90x.
        say(QStringLiteral("OrvUploadFile %1 MiB (Ret %2): server %3 s (%4 MiB/s), curl %5 s (%6 MiB/s), ratio %7x curl "
                           "(goal 0.9x); server peak RSS %8 MiB (goal 64 MiB; %9 MiB before the transfer)")
                .arg(mib, 0, 'f', 0)
                .arg(result)
                .arg(seconds, 0, 'f', 2)
                .arg(mib / seconds, 0, 'f', 0)
                .arg(curl.wallSeconds, 0, 'f', 2)
                .arg(mib / curl.wallSeconds, 0, 'f', 0)
                .arg(curl.wallSeconds / seconds, 0, 'f', 2)
                .arg(double(peak) / 1024, 0, 'f', 1)
                .arg(double(before) / 1024, 0, 'f', 1));
    }
    {
        Client client(QStringLiteral("download"));
        client.call(QStringLiteral("OrvLogin"), loginArgs);
        const int64_t before = highWaterKiB(client.serverPid());
        const QString target = Root + QStringLiteral("/down/big.bin");
        const double start = wallClock();
        const QString result = ret(client.call(QStringLiteral("OrvDownloadFile"), args(QStringLiteral("Bench"), target)));
        const double seconds = wallClock() - start;
        const int64_t peak = highWaterKiB(client.serverPid());
        // The size is checked before the file is removed, and the removal comes before curl writes
        // its own copy, so only one 1 GiB copy is on disk at a time.
        const bool complete = QFileInfo(target).size() == downloadSize;
        QFile::remove(target);
        const Usage curl = runCommand(QStringLiteral("curl"),
                                      curlCommon(sandbox, R"({"path":"/Bench/big.bin"})")
                                          + QStringList{"--data-binary", "", "-H", "Content-Type:", "-o", Root + "/curl.bin",
                                                        sandbox.baseUrl() + "/2/files/download"});
        QFile::remove(Root + QStringLiteral("/curl.bin"));
        const double mib = double(downloadSize) / double(kMiB);
        say(QStringLiteral("OrvDownloadFile %1 MiB (Ret %2, %3): server %4 s (%5 MiB/s), curl %6 s (%7 MiB/s), "
                           "ratio %8x curl (goal 0.9x); server peak RSS %9 MiB (goal 64 MiB; %10 MiB before the transfer)")
                .arg(mib, 0, 'f', 0)
                .arg(result, complete ? QStringLiteral("complete") : QStringLiteral("INCOMPLETE"))
                .arg(seconds, 0, 'f', 2)
                .arg(mib / seconds, 0, 'f', 0)
                .arg(curl.wallSeconds, 0, 'f', 2)
                .arg(mib / curl.wallSeconds, 0, 'f', 0)
                .arg(curl.wallSeconds / seconds, 0, 'f', 2)
                .arg(double(peak) / 1024, 0, 'f', 1)
                .arg(double(before) / 1024, 0, 'f', 1));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The first run has no ORV_BENCH_ROOT and sets up the bus; the run started inside it finds the
    // variable and runs the benchmarks.
    if (qEnvironmentVariableIsEmpty("ORV_BENCH_ROOT")) {
        // Outside: a private folder with the server's activation file, then
        // this program again inside a session bus of its own.
        QTemporaryDir root;
        const QString services = root.path() + QStringLiteral("/share/dbus-1/services");
        QDir().mkpath(services);
        QFile service(services + QStringLiteral("/OrvCloudStorage.OrvCloudStorageCom.service"));
        if (!root.isValid() || !service.open(QIODevice::WriteOnly))
            return 1;
        // ORV_SERVER_EXE is a string literal joined to the text at compile time; the bus starts
        // that program with -AUTOMATION when the name is first called.
        service.write("[D-BUS Service]\nName=OrvCloudStorage.OrvCloudStorageCom\nExec=" ORV_SERVER_EXE " -AUTOMATION\n");
        service.close();
        // The private bus looks for service files in each XDG_DATA_DIRS folder's dbus-1/services,
        // so the temporary share comes first.
        qputenv("XDG_DATA_DIRS", (root.path() + QStringLiteral("/share:/usr/local/share:/usr/share")).toUtf8());
        // Each variable points to a subfolder of root named after it in lower case, for example
        // root/xdg_config_home.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            qputenv(name, (root.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower()).toUtf8());
        qputenv("ORV_REGISTRY_USER", (root.path() + QStringLiteral("/registry.sqlite")).toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Set after everything else the child reads, and inherited by the copy started under
        // dbus-run-session.
        qputenv("ORV_BENCH_ROOT", root.path().toUtf8());
        QProcess bus;
        bus.setProcessChannelMode(QProcess::ForwardedChannels);
        // dbus-run-session starts a private session bus, runs this program under it with the
        // environment set above, and ends the bus when the program exits.
        bus.start(QStringLiteral("dbus-run-session"), {QStringLiteral("--"), app.applicationFilePath()});
        bus.waitForFinished(-1);
        // The inner run's exit code, or 1 if the session crashed; root and its files are removed
        // only after waitForFinished has returned.
        return bus.exitStatus() == QProcess::NormalExit ? bus.exitCode() : 1;
    }
    return runBenchmarks(qEnvironmentVariable("ORV_BENCH_ROOT"));
}
